// Conversions through the Assimp formats of scenes made here: how nodes,
// transforms, colours and textures map in each direction, round trips
// through the VOR format, the choice of format, errors, and glTF outputs
// passing the validator.
#include <gtest/gtest.h>

#include <filesystem>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <stb/stb_image.h>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kExamples = std::string(FILTERHOST_SOURCE_DIR) + "/examples";

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class Conversion : public ::testing::Test {
   protected:
    // Googletest builds a new fixture object for each test, so tests can reuse file names without
    // seeing each other's output.
    TemporaryDirectory dir;
};

// A scene Assimp writes itself: node "Left" (one mesh, moved by 10 in x),
// node "Pair" holding two meshes and a child node "Inner" (one mesh, turned
// by its parent's scale of 2), a red material.
std::string writeNodeScene(const std::string &path) {
    aiScene scene;
    scene.mRootNode = new aiNode("root");
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial *[1] { new aiMaterial };
    const aiColor4D red(1, 0, 0, 1);
    scene.mMaterials[0]->AddProperty(&red, 1, AI_MATKEY_COLOR_DIFFUSE);
    scene.mNumMeshes = 4;
    scene.mMeshes = new aiMesh *[4];
    for (unsigned m = 0; m < 4; ++m) {
        aiMesh *mesh = scene.mMeshes[m] = new aiMesh;
        mesh->mName = "mesh" + std::to_string(m);
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = 3;
        mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, float(m)}};
        mesh->mNumFaces = 1;
        mesh->mFaces = new aiFace[1];
        mesh->mFaces[0].mNumIndices = 3;
        mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    }
    aiNode *left = new aiNode("Left");
    left->mTransformation = aiMatrix4x4(1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    left->mNumMeshes = 1;
    left->mMeshes = new unsigned[1]{0};
    aiNode *pair = new aiNode("Pair");
    pair->mTransformation = aiMatrix4x4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    pair->mNumMeshes = 2;
    pair->mMeshes = new unsigned[2]{1, 2};
    aiNode *inner = new aiNode("Inner");
    inner->mNumMeshes = 1;
    inner->mMeshes = new unsigned[1]{3};
    pair->addChildren(1, &inner);
    aiNode *children[] = {left, pair};
    scene.mRootNode->addChildren(2, children);
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, "collada", path) != aiReturn_SUCCESS)
        return exporter.GetErrorString();
    return "";
}

TEST_F(Conversion, NodesBecomeGroupsAndTransformsMoveVertices) {
    const std::string model = dir.file("nodes.dae");
    ASSERT_EQ(writeNodeScene(model), "");
    std::string err;
    json scene = sceneOf({model}, &err);
    ASSERT_FALSE(scene.is_null()) << err;
    const json &shapes = scene["shapes"];
    ASSERT_EQ(shapes.size(), 2u) << shapes.dump();
    EXPECT_EQ(shapes[0]["name"], "Left") << "a node of one mesh is that mesh";
    EXPECT_EQ(shapes[0]["kind"], "mesh");
    EXPECT_EQ(shapes[0]["vertices"][1], json::parse("[11, 0, 0]"));
    EXPECT_EQ(shapes[0]["colour"], json::parse("[255, 0, 0]"));
    EXPECT_EQ(shapes[0]["render"]["colour"], json::parse("[255, 0, 0]"));
    EXPECT_EQ(shapes[1]["name"], "Pair");
    EXPECT_EQ(shapes[1]["kind"], "group");
    const json &members = shapes[1]["children"];
    ASSERT_EQ(members.size(), 3u) << "two meshes, then the child node";
    EXPECT_EQ(members[0]["vertices"][2], json::parse("[0, 2, 2]")) << "scaled by the node";
    EXPECT_EQ(members[2]["name"], "Inner");
    EXPECT_EQ(members[2]["vertices"][2], json::parse("[0, 2, 6]")) << "scaled by the parent";
}

TEST_F(Conversion, PointsAndLinesAreLeftOutWithAWarning) {
    const std::string model = dir.file("mixed.obj");
    writeFileBytes(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\np 4\np 3\nl 1 4\nf 1 2 3\n");
    ProgramResult result = filterhost({"info", model});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.err, "warning: " + model + ": 2 points and 1 line left out"))
        << result.err;
    EXPECT_TRUE(contains(result.out, "3 vertices, 1 face")) << result.out;
}

// A point cloud is nothing a mesh filter can hold: the reading fails, also
// when what was kept is to be salvaged.
TEST_F(Conversion, PointsWithoutFacesAreRefused) {
    const std::string model = dir.file("cloud.ply");
    writeFileBytes(model,
                   "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                   "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    const std::string message =
        "filterhost: " + model + ": 3 points and no faces: nothing a mesh filter can hold\n";
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"info", model},
          std::vector<std::string>{"convert", "--salvage", model, dir.file("cloud.v3d")}}) {
        ProgramResult result = filterhost(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, message);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("cloud.v3d")));
}

// Vertices at one position are joined, so faces share their edges.
TEST_F(Conversion, VerticesAtOnePositionAreJoined) {
    const std::string model = dir.file("quads.stl");
    writeFileBytes(model,
                   "solid s\n"
                   "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\n"
                   "endloop\nendfacet\n"
                   "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 0 1 0\n"
                   "endloop\nendfacet\nendsolid s\n");
    json scene = sceneOf({model});
    ASSERT_EQ(scene["shapes"].size(), 1u);
    EXPECT_EQ(scene["shapes"][0]["vertices"].size(), 4u);
    EXPECT_EQ(scene["shapes"][0]["faces"], json::parse("[[0, 1, 2], [0, 2, 3]]"));
}

// OBJ -> VOR -> OBJ: the same vertices (float32) and faces, shape by shape.
TEST_F(Conversion, ObjThroughVorKeepsVerticesAndFaces) {
    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/OBJ/spider.obj";
    if (!fs::exists(model))
        GTEST_SKIP() << model << " is missing: install the assimp-testmodels package";
    ASSERT_EQ(filterhost({"convert", model, dir.file("spider.v3d")}).status, 0);
    ProgramResult back = filterhost({"convert", dir.file("spider.v3d"), dir.file("back.obj")});
    ASSERT_EQ(back.status, 0) << back.err;
    json before = sceneOf({model});
    json after = sceneOf({dir.file("back.obj")});
    ASSERT_EQ(before["shapes"].size(), after["shapes"].size());
    for (size_t i = 0; i < before["shapes"].size(); ++i) {
        EXPECT_EQ(before["shapes"][i]["vertices"], after["shapes"][i]["vertices"]) << i;
        EXPECT_EQ(before["shapes"][i]["faces"], after["shapes"][i]["faces"]) << i;
        EXPECT_EQ(before["shapes"][i]["colour"], after["shapes"][i]["colour"]) << i;
    }
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const std::string &bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = (v << 8) | uint8_t(bytes[at + k]);
        return v;
    };
    return {be(16), be(20)};
}

// A textured OBJ keeps its image through the VOR file (as embedded JPEG)
// and back out (as that JPEG stream beside the new OBJ).
TEST_F(Conversion, TexturedObjKeepsItsImageThroughVor) {
    fs::copy_file(kExamples + "/checker.png", dir.file("checker.png"));
    writeFileBytes(dir.file("tile.mtl"), "newmtl tiles\nKd 0.8 0.7 0.6\nmap_Kd checker.png\n");
    writeFileBytes(dir.file("tile.obj"),
                   "mtllib tile.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                   "usemtl tiles\nf 1 2 3 4\n");
    ProgramResult result = filterhost({"convert", dir.file("tile.obj"), dir.file("tile.v3d")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string vor = readFileBytes(dir.file("tile.v3d"));
    const size_t mapp = vor.find("MAPP");
    ASSERT_NE(mapp, std::string::npos) << "the image texture is written";
    EXPECT_EQ(vor.compare(mapp + 4 + 84 + 6, 4, "JFIF"), 0) << "as a JPEG stream";

    fs::create_directory(dir.file("out"));
    result = filterhost({"convert", dir.file("tile.v3d"), dir.file("out/back.obj")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string mtl = readFileBytes(dir.file("out/back.mtl"));
    const size_t map = mtl.find("map_Kd ");
    ASSERT_NE(map, std::string::npos) << mtl;
    const std::string image = mtl.substr(map + 7, mtl.find('\n', map) - map - 7);
    const std::string original = readFileBytes(kExamples + "/checker.png");
    // The image leaves as the JPEG stream the VOR file holds, of the same
    // size as the original.
    const std::string back = readFileBytes(dir.file("out/" + image));
    EXPECT_NE(vor.find(back), std::string::npos) << image << " is the file's JPEG stream";
    int width = 0, height = 0, components = 0;
    ASSERT_TRUE(stbi_info_from_memory(reinterpret_cast<const stbi_uc *>(back.data()),
                                      int(back.size()), &width, &height, &components))
        << image;
    EXPECT_EQ(std::make_pair(unsigned(width), unsigned(height)), pngSize(original)) << image;
    EXPECT_NE(pngSize(original).first, 0u);
}

TEST_F(Conversion, ForcedFormatsReadAndWriteWhateverTheExtension) {
    writeFileBytes(dir.file("model.txt"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ProgramResult result = filterhost(
        {"convert", "--from", "obj", "--to", ".ply", dir.file("model.txt"), dir.file("out.dat")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFileBytes(dir.file("out.dat")).compare(0, 4, "ply\n"), 0);
    EXPECT_TRUE(fs::exists(dir.file("out.dat"))) << "written under the name given";

    result = filterhost({"convert", dir.file("model.txt"), dir.file("out.v3d")});
    EXPECT_EQ(result.status, 2) << "without --from the extension decides";
    EXPECT_TRUE(contains(result.err, "unknown file type")) << result.err;
}

TEST_F(Conversion, LibraryErrorsNameTheFile) {
    writeFileBytes(dir.file("bad.obj"), "v 0 0 0\nf 1 2 9\n");
    ProgramResult result = filterhost({"convert", dir.file("bad.obj"), dir.file("out.v3d")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "filterhost: " + dir.file("bad.obj") + ": OBJ: vertex index out of range\n");
    EXPECT_FALSE(fs::exists(dir.file("out.v3d")));
}

TEST_F(Conversion, FiltersListTheFormatsUnderTheirOwnHeading) {
    ProgramResult result = filterhost({"filters"});
    ASSERT_EQ(result.status, 0) << result.err;
    const size_t heading = result.out.find("Other formats (through Assimp):");
    ASSERT_NE(heading, std::string::npos) << result.out;
    EXPECT_LT(result.out.find("RADedurar"), heading);
    EXPECT_TRUE(contains(result.out.substr(heading), "  .obj       read,write"));
    EXPECT_TRUE(contains(result.out.substr(heading), "  .glb       read,write"));
    EXPECT_TRUE(contains(result.out.substr(heading), "  .fbx       read,write"));
    EXPECT_FALSE(contains(result.out.substr(heading), ".v3d"));
}

// Groups come back as groups with their names; hidden shapes are left out;
// the patch comes out through the host's tessellation.
TEST_F(Conversion, WrittenNodesFollowTheGroups) {
    ProgramResult result =
        filterhost({"convert", kExamples + "/scene.json", dir.file("scene.gltf")});
    ASSERT_EQ(result.status, 0) << result.err;
    json scene = sceneOf({dir.file("scene.gltf")});
    const json &shapes = scene["shapes"];
    ASSERT_EQ(shapes.size(), 3u) << shapes.dump();
    EXPECT_EQ(shapes[0]["name"], "Cube");
    EXPECT_EQ(shapes[0]["faces"].size(), 12u) << "quads as triangles in glTF";
    EXPECT_EQ(shapes[0]["colour"], json::parse("[200, 40, 40]"));
    EXPECT_EQ(shapes[1]["name"], "Models");
    ASSERT_EQ(shapes[1]["kind"], "group");
    ASSERT_EQ(shapes[1]["children"].size(), 1u) << "the hidden marker's group holds nothing";
    EXPECT_EQ(shapes[1]["children"][0]["name"], "Pyramid");
    EXPECT_EQ(shapes[2]["name"], "Quarter cylinder");
    EXPECT_GT(shapes[2]["faces"].size(), 0u);

    result = filterhost({"convert", kExamples + "/scene.json", dir.file("scene.obj")});
    ASSERT_EQ(result.status, 0) << result.err;
    json obj = sceneOf({dir.file("scene.obj")});
    ASSERT_EQ(obj["shapes"].size(), 3u);
    EXPECT_EQ(obj["shapes"][0]["faces"].size(), 6u) << "OBJ keeps the cube's quads";
    EXPECT_EQ(obj["shapes"][0]["faces"][0].size(), 4u);
}

struct GltfCase {
    const char *example;
    const char *output;
};

// Conversion is a plain fixture, so the parameter comes in through WithParamInterface while dir is
// inherited.
class GltfOutput : public Conversion, public ::testing::WithParamInterface<GltfCase> {};

TEST_P(GltfOutput, PassesTheValidator) {
    if (validatorFolder().empty())
        GTEST_SKIP() << "the glTF validator is not installed (scripts/install-gltf-validator.sh)";
    const std::string out = dir.file(GetParam().output);
    ProgramResult result = filterhost({"convert", kExamples + "/" + GetParam().example, out});
    ASSERT_EQ(result.status, 0) << result.err;
    const Validation validation = validateGltf({out});
    EXPECT_TRUE(validation.passed) << validation.report;
}

INSTANTIATE_TEST_SUITE_P(Examples, GltfOutput,
                         ::testing::Values(GltfCase{"scene.json", "scene.gltf"},
                                           GltfCase{"scene.json", "scene.glb"},
                                           GltfCase{"textured.json", "textured.gltf"},
                                           GltfCase{"textured.json", "textured.glb"}),
                         [](const auto &info) {
                             std::string name = info.param.output;
                             name[name.find('.')] = '_';
                             return name;
                         });

// The image of a textured scene goes beside a .gltf and into a .glb.
TEST_F(Conversion, ImagesGoBesideOrInside) {
    ASSERT_EQ(filterhost({"convert", kExamples + "/textured.json", dir.file("t.gltf")}).status, 0);
    EXPECT_TRUE(fs::exists(dir.file("t_checker.png")));
    ASSERT_EQ(filterhost({"convert", kExamples + "/textured.json", dir.file("g.glb")}).status, 0);
    EXPECT_FALSE(fs::exists(dir.file("g_checker.png")));
    EXPECT_TRUE(contains(readFileBytes(dir.file("g.glb")), "image/png"));
}

// An embedded image holds pixels but no file: a document written from the
// model writes it beside itself and names it.
TEST_F(Conversion, EmbeddedImagesGoBesideAWrittenDocument) {
    ASSERT_EQ(filterhost({"convert", kExamples + "/textured.json", dir.file("g.glb")}).status, 0);
    ProgramResult result = filterhost({"convert", dir.file("g.glb"), dir.file("doc.json")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir.file("doc.images/checker.png")));
    EXPECT_TRUE(contains(readFileBytes(dir.file("doc.json")), "\"doc.images/checker.png\""));
    result = filterhost({"convert", dir.file("doc.json"), dir.file("doc.v3d")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "") << "the image is read back";
}

}  // namespace

namespace {

// A scene document of `count` bilinear patches of 1001 x 1001 samples each
// (as many as one patch may have), the last one inside a group.
std::string patchScene(const std::string &path, int count) {
    json shapes = json::array();
    for (int i = 0; i < count; ++i) {
        json patch = {{"name", "P" + std::to_string(i)},
                      {"kind", "patch"},
                      {"position", {2 * i, 0, 0}},
                      {"patch",
                       {{"nu", 2},
                        {"nv", 2},
                        {"u_knots", {0, 0, 1, 1}},
                        {"v_knots", {0, 0, 1, 1}},
                        {"points", {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}},
                        {"params", {1000, 1000}}}}};
        if (i == count - 1 && count > 1)
            shapes.push_back({{"name", "G"}, {"kind", "group"}, {"children", {patch}}});
        else
            shapes.push_back(patch);
    }
    writeFileBytes(path, json{{"shapes", shapes}}.dump());
    return path;
}

// The vertex count a PLY file's header gives, -1 when it has none.
long long plyVertices(const std::string &path) {
    const std::string head = readFileBytes(path).substr(0, 512);
    const auto at = head.find("element vertex ");
    return at == std::string::npos ? -1 : std::stoll(head.substr(at + 15));
}

}  // namespace

// The tessellation budget (2^20 vertices) holds for the whole scene in every
// output: ten patches that each ask for the most one may have give at most
// the budget together, through another format's writer as through a
// filter's export (a patch alone keeping its grid is checked in the host's
// own tests).
TEST_F(Conversion, PatchesShareOneTessellationBudgetForTheWholeScene) {
    if (underValgrind())
        GTEST_SKIP() << "a million vertices through every writer take too long there";
    constexpr long long kBudget = 1LL << 20;
    const std::string one = patchScene(dir.file("one.json"), 1);
    const std::string ten = patchScene(dir.file("ten.json"), 10);
    for (const auto &[scene, output] :
         {std::pair{ten, "ten.ply"}, std::pair{ten, "ten.c4d"}, std::pair{one, "one.c4d"}}) {
        const ProgramResult result = filterhost({"convert", scene, dir.file(output)});
        ASSERT_EQ(result.status, 0) << output << ": " << result.err;
    }
    const long long together = plyVertices(dir.file("ten.ply"));
    EXPECT_LE(together, kBudget);
    EXPECT_GE(together, kBudget * 9 / 10) << "no coarser than the budget needs";
    // The filter's export grows with its meshes: ten patches cost about what
    // one does, not ten times as much.
    const auto oneBytes = fs::file_size(dir.file("one.c4d")),
               tenBytes = fs::file_size(dir.file("ten.c4d"));
    EXPECT_LE(tenBytes, oneBytes * 11 / 10) << oneBytes << " then " << tenBytes;
}
