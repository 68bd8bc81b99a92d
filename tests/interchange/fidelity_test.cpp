// What a scene keeps through the Assimp writer, read back with Assimp
// itself: texture coordinates from the mapping, normals from the host's
// smoothing, polygons triangulated without losing area, and the glTF
// validator clean on each output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kExamples = std::string(FILTERHOST_SOURCE_DIR) + "/examples";

class Fidelity : public ::testing::Test {
   protected:
    TemporaryDirectory dir;

    // Converts `input` to `output` in the folder; the output passes the
    // validator when it is glTF and the validator is installed.
    void convert(const std::string &input, const std::string &output,
                 std::vector<std::string> options = {}) {
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {input, dir.file(output)});
        ProgramResult result = filterhost(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string extension = fs::path(output).extension().string();
        if ((extension == ".glb" || extension == ".gltf") && !validatorFolder().empty()) {
            const Validation validation = validateGltf({dir.file(output)});
            EXPECT_TRUE(validation.passed) << validation.report;
            EXPECT_EQ(validation.report.find(" 0 errors, 0 warnings"),
                      validation.report.find(" 0 errors"))
                << validation.report;
        }
    }

    std::string document(const std::string &name, const json &scene) {
        const std::string path = dir.file(name);
        writeFileBytes(path, scene.dump());
        return path;
    }
};

const aiScene *read(Assimp::Importer &importer, const std::string &path) {
    const aiScene *scene = importer.ReadFile(path, 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    return scene;
}

const aiMesh *meshNamed(const aiScene *scene, const std::string &name) {
    for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
        if (name == scene->mMeshes[m]->mName.C_Str()) return scene->mMeshes[m];
    ADD_FAILURE() << "no mesh " << name;
    return nullptr;
}

// The area of a mesh's triangles, and how many face away from `side`.
struct Area {
    double area = 0;
    int against = 0;
};
Area areaOf(const aiMesh &mesh, const aiVector3D &side) {
    Area out;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace &face = mesh.mFaces[f];
        if (face.mNumIndices != 3) continue;
        const aiVector3D a = mesh.mVertices[face.mIndices[0]], b = mesh.mVertices[face.mIndices[1]],
                         c = mesh.mVertices[face.mIndices[2]];
        const aiVector3D n = (b - a) ^ (c - a);
        out.area += n.Length() / 2;
        out.against += !(n * side > 0);
    }
    return out;
}

// The checkerboard floor: coordinates from 0 to 2 both ways (repeat 2)
// along the axes that lie in it, sampled with wrapping over the checker
// image; every vertex has a unit normal straight up.
TEST_F(Fidelity, TexturedFloorSpansItsRepeats) {
    convert(kExamples + "/textured.json", "textured.glb");
    Assimp::Importer importer;
    const aiScene *scene = read(importer, dir.file("textured.glb"));
    const aiMesh *floor = meshNamed(scene, "Floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(floor->HasTextureCoords(0));
    float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
    for (unsigned i = 0; i < floor->mNumVertices; ++i) {
        const aiVector3D &uv = floor->mTextureCoords[0][i];
        low[0] = std::min(low[0], uv.x), high[0] = std::max(high[0], uv.x);
        low[1] = std::min(low[1], uv.y), high[1] = std::max(high[1], uv.y);
        // u along +x, v along -z.
        EXPECT_NEAR(uv.x, (floor->mVertices[i].x + 2) / 2, 1e-5);
        EXPECT_NEAR(uv.y, (2 - floor->mVertices[i].z) / 2, 1e-5);
        EXPECT_NEAR(floor->mNormals[i].y, 1.0f, 1e-6);
    }
    EXPECT_NEAR(low[0], 0, 1e-6);
    EXPECT_NEAR(low[1], 0, 1e-6);
    EXPECT_NEAR(high[0], 2, 1e-6);
    EXPECT_NEAR(high[1], 2, 1e-6);
    const aiMaterial *material = scene->mMaterials[floor->mMaterialIndex];
    aiString path;
    ASSERT_EQ(material->GetTexture(aiTextureType_DIFFUSE, 0, &path), AI_SUCCESS);
    const aiTexture *image = scene->GetEmbeddedTexture(path.C_Str());
    ASSERT_NE(image, nullptr) << path.C_Str();
    EXPECT_EQ(std::string(image->achFormatHint), "png");
    int wrap[2] = {-1, -1};
    material->Get(AI_MATKEY_MAPPINGMODE_U(aiTextureType_DIFFUSE, 0), wrap[0]);
    material->Get(AI_MATKEY_MAPPINGMODE_V(aiTextureType_DIFFUSE, 0), wrap[1]);
    EXPECT_EQ(wrap[0], aiTextureMapMode_Wrap);
    EXPECT_EQ(wrap[1], aiTextureMapMode_Wrap);
}

// The L hexagon through formats of triangles: area 3, facing +z; formats
// of polygons keep its six corners.
TEST_F(Fidelity, ConcavePolygonsKeepTheirArea) {
    const std::string hexagon =
        document("hexagon.json",
                 json::parse(R"({"shapes":[{"name":"L","vertices":[[2,0,0],[2,1,0],[1,1,0],[1,2,0],
                       [0,2,0],[0,0,0]],"faces":[[0,1,2,3,4,5]]}]})"));
    for (const char *output : {"l.glb", "l.gltf", "l.stl"}) {
        convert(hexagon, output);
        Assimp::Importer importer;
        const aiScene *scene = read(importer, dir.file(output));
        ASSERT_TRUE(scene && scene->mNumMeshes > 0) << output;
        double area = 0;
        int against = 0, faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const Area a = areaOf(*scene->mMeshes[m], {0, 0, 1});
            area += a.area, against += a.against;
            faces += int(scene->mMeshes[m]->mNumFaces);
        }
        EXPECT_NEAR(area, 3.0, 1e-5) << output;
        EXPECT_EQ(against, 0) << output;
        EXPECT_EQ(faces, 4) << output;
    }
    for (const char *output : {"l.obj", "l.ply"}) {
        convert(hexagon, output);
        Assimp::Importer importer;
        const aiScene *scene = read(importer, dir.file(output));
        ASSERT_TRUE(scene && scene->mNumMeshes == 1) << output;
        ASSERT_EQ(scene->mMeshes[0]->mNumFaces, 1u) << output;
        EXPECT_EQ(scene->mMeshes[0]->mFaces[0].mNumIndices, 6u) << output;
    }
}

// The test models' concave ring (one polygon that walks round its hole)
// keeps the area of its outline, not a filled disc.
TEST_F(Fidelity, TheTestModelsConcaveRingKeepsItsArea) {
    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/OBJ/concave_polygon.obj";
    if (!fs::exists(model)) GTEST_SKIP() << model << " is not installed (assimp-testmodels)";
    Assimp::Importer source;
    const aiScene *original = read(source, model);
    ASSERT_NE(original, nullptr);
    // The polygons' own (signed, Newell) area, in the plane x = -1.146.
    double outline = 0;
    for (unsigned m = 0; m < original->mNumMeshes; ++m) {
        const aiMesh &mesh = *original->mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const aiVector3D &a = mesh.mVertices[face.mIndices[k]];
                const aiVector3D &b = mesh.mVertices[face.mIndices[(k + 1) % face.mNumIndices]];
                outline += (a.y * b.z - b.y * a.z) / 2;
            }
        }
    }
    outline = std::fabs(outline);
    ASSERT_GT(outline, 0.1);
    convert(model, "ring.glb");
    Assimp::Importer importer;
    const aiScene *scene = read(importer, dir.file("ring.glb"));
    ASSERT_NE(scene, nullptr);
    double area = 0;
    int facingX = 0, faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const Area a = areaOf(*scene->mMeshes[m], {1, 0, 0});
        area += a.area;
        faces += int(scene->mMeshes[m]->mNumFaces);
        facingX += int(scene->mMeshes[m]->mNumFaces) - a.against;
    }
    EXPECT_NEAR(area, outline, 1e-4 * outline);
    EXPECT_TRUE(facingX == 0 || facingX == faces) << "one winding: " << facingX << " of " << faces;
}

// A smoothed cube whose angle is below 90 degrees keeps its edges (every
// corner the normal of its face), above it is rounded; a cube that is not
// smoothed is flat whatever its angle.  The quarter cylinder patch leaves
// with its surface's normals (square to its axis, on the side its
// triangles face).
TEST_F(Fidelity, NormalsFollowTheHostsSmoothing) {
    const json cube = json::parse(R"({"vertices":[[0,0,0],[1,0,0],[1,1,0],[0,1,0],[0,0,1],
        [1,0,1],[1,1,1],[0,1,1]],"faces":[[0,3,2,1],[4,5,6,7],[0,1,5,4],[2,3,7,6],[1,2,6,5],
        [0,4,7,3]]})");
    struct Case {
        const char *name;
        bool smoothed;
        float angle;
        bool edges;
    };
    json scene = {{"shapes", json::array()}};
    const std::vector<Case> cases = {
        {"Sharp", true, 30, true}, {"Round", true, 120, false}, {"Flat", false, 120, true}};
    for (const Case &c : cases) {
        json shape = cube;
        shape["name"] = c.name;
        shape["smoothed"] = c.smoothed;
        shape["render"] = {{"colour", {200, 200, 200}}, {"angle", c.angle}};
        scene["shapes"].push_back(shape);
    }
    const std::string path = document("cubes.json", scene);
    for (const char *output : {"cubes.glb", "cubes.obj"}) {
        convert(path, output);
        Assimp::Importer importer;
        const aiScene *back = read(importer, dir.file(output));
        for (const Case &c : cases) {
            const aiMesh *mesh = meshNamed(back, c.name);
            ASSERT_NE(mesh, nullptr);
            ASSERT_TRUE(mesh->HasNormals());
            for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
                const aiVector3D &n = mesh->mNormals[i];
                EXPECT_NEAR(n.Length(), 1.0f, 1e-6);
                const aiVector3D outward = mesh->mVertices[i] * 2.0f - aiVector3D(1, 1, 1);
                if (c.edges)
                    EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-6)
                        << c.name << " " << output << " (along an axis)";
                else
                    EXPECT_NEAR((n - outward / std::sqrt(3.0f)).Length(), 0.0f, 1e-5)
                        << c.name << " " << output << " (along the diagonal)";
            }
        }
    }

    convert(kExamples + "/scene.json", "scene.glb");
    Assimp::Importer importer;
    const aiMesh *patch = meshNamed(read(importer, dir.file("scene.glb")), "Quarter cylinder");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->HasNormals());
    float maxX = -1e9f, maxZ = -1e9f;
    for (unsigned i = 0; i < patch->mNumVertices; ++i)
        maxX = std::max(maxX, patch->mVertices[i].x), maxZ = std::max(maxZ, patch->mVertices[i].z);
    // The arc runs from (1, y, 0) to (0, y, 1) about its axis.
    const aiVector3D axis(maxX - 1, 0, maxZ - 1);
    for (unsigned i = 0; i < patch->mNumVertices; ++i) {
        aiVector3D radial = patch->mVertices[i] - axis;
        radial.y = 0;
        radial.Normalize();
        EXPECT_NEAR(patch->mNormals[i].Length(), 1.0f, 1e-6);
        EXPECT_GT(std::fabs(patch->mNormals[i] * radial), 0.99f) << "vertex " << i;
    }
    for (unsigned f = 0; f < patch->mNumFaces; ++f) {
        const aiFace &face = patch->mFaces[f];
        ASSERT_EQ(face.mNumIndices, 3u);
        const aiVector3D *v = patch->mVertices;
        const aiVector3D n = (v[face.mIndices[1]] - v[face.mIndices[0]]) ^
                             (v[face.mIndices[2]] - v[face.mIndices[0]]);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_GT(patch->mNormals[face.mIndices[k]] * n, 0.0f) << "face " << f;
    }
}

// A sphere patch (an exact rational octant zone of the unit sphere, from
// the equator to 45 degrees) leaves with its surface's normals: each
// vertex's normal lies along its position, on the side its triangles face.
TEST_F(Fidelity, ASpherePatchLeavesWithTheSpheresNormals) {
    const double h = std::sqrt(0.5), t = std::tan(M_PI / 8), c = std::cos(M_PI / 8);
    // The profile's arc (radius, height, weight) turned a quarter round z.
    const double profile[3][3] = {{1, 0, 1}, {1, t, c}, {h, h, 1}};
    json points = json::array();
    for (const auto &p : profile) {
        const double r = p[0], z = p[1], w = p[2];
        points.push_back({r, 0, z, w});
        points.push_back({r, r, z, w * h});
        points.push_back({0, r, z, w});
    }
    const json scene = {
        {"shapes",
         {{{"name", "Sphere zone"},
           {"kind", "patch"},
           {"patch",
            {{"nu", 3},
             {"nv", 3},
             {"u_knots", {0, 0, 0, 1, 1, 1}},
             {"v_knots", {0, 0, 0, 1, 1, 1}},
             {"points", points},
             {"params", {8, 8}}}}}}}};
    convert(document("sphere.json", scene), "sphere.glb");
    Assimp::Importer importer;
    const aiMesh *patch = meshNamed(read(importer, dir.file("sphere.glb")), "Sphere zone");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->HasNormals());
    ASSERT_GT(patch->mNumVertices, 16u);
    const aiVector3D *v = patch->mVertices;
    int outward = 0;
    for (unsigned i = 0; i < patch->mNumVertices; ++i) {
        EXPECT_NEAR(v[i].Length(), 1.0f, 1e-4) << "vertex " << i << " on the sphere";
        EXPECT_NEAR(patch->mNormals[i].Length(), 1.0f, 1e-6);
        const float along = patch->mNormals[i] * (v[i] / v[i].Length());
        EXPECT_GT(std::fabs(along), 0.99999f) << "vertex " << i;
        outward += along > 0;
    }
    EXPECT_TRUE(outward == 0 || outward == int(patch->mNumVertices)) << "one side";
    for (unsigned f = 0; f < patch->mNumFaces; ++f) {
        const aiFace &face = patch->mFaces[f];
        ASSERT_EQ(face.mNumIndices, 3u);
        const aiVector3D n = (v[face.mIndices[1]] - v[face.mIndices[0]]) ^
                             (v[face.mIndices[2]] - v[face.mIndices[0]]);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_GT(patch->mNormals[face.mIndices[k]] * n, 0.0f) << "face " << f;
    }
}

// Images keep the bytes they came in: the spider's JPEG files inside the
// .glb (as image/jpeg) and beside a .gltf; the example's PNG the same PNG.
TEST_F(Fidelity, ImagesKeepTheirBytes) {
    const std::string folder = std::string(FILTERHOST_MODELS_DIR) + "/OBJ";
    if (!fs::exists(folder + "/spider.obj"))
        GTEST_SKIP() << folder << "/spider.obj is not installed (assimp-testmodels)";
    convert(folder + "/spider.obj", "spider.glb");
    const std::string glb = readFileBytes(dir.file("spider.glb"));
    for (const char *image :
         {"SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg", "wal67ar_small.jpg"}) {
        const std::string original = readFileBytes(folder + "/" + image);
        ASSERT_FALSE(original.empty()) << image;
        EXPECT_NE(glb.find(original), std::string::npos) << image << " unchanged in the .glb";
    }
    EXPECT_NE(glb.find("image/jpeg"), std::string::npos);
    EXPECT_EQ(glb.find("image/png"), std::string::npos);

    fs::create_directory(dir.file("gltf"));
    convert(folder + "/spider.obj", "gltf/spider.gltf");
    EXPECT_EQ(readFileBytes(dir.file("gltf/spider_SpiderTex.jpg")),
              readFileBytes(folder + "/SpiderTex.jpg"));

    convert(kExamples + "/textured.json", "textured.glb");
    EXPECT_NE(
        readFileBytes(dir.file("textured.glb")).find(readFileBytes(kExamples + "/checker.png")),
        std::string::npos);
}

// Images embedded in a VOR file ("MAPP" chunks) leave a .glb as the JPEG
// streams the file holds, not decoded and encoded again.
TEST_F(Fidelity, VorImagesLeaveAsTheirStreams) {
    const std::string folder = std::string(FILTERHOST_MODELS_DIR) + "/OBJ";
    if (!fs::exists(folder + "/spider.obj"))
        GTEST_SKIP() << folder << "/spider.obj is not installed (assimp-testmodels)";
    convert(folder + "/spider.obj", "spider.v3d");
    convert(dir.file("spider.v3d"), "spider.glb");
    const std::string vor = readFileBytes(dir.file("spider.v3d"));
    const std::string glb = readFileBytes(dir.file("spider.glb"));
    // Each JPEG stream of the VOR file, from its start marker to its end
    // marker, stands whole in the .glb.
    size_t streams = 0;
    for (size_t at = vor.find("\xFF\xD8\xFF"); at != std::string::npos;
         at = vor.find("\xFF\xD8\xFF", at + 1)) {
        const size_t end = vor.find("\xFF\xD9", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(glb.find(vor.substr(at, end + 2 - at)), std::string::npos) << "stream at " << at;
        ++streams;
        at = end;
    }
    EXPECT_GE(streams, 1u);
    EXPECT_EQ(glb.find("image/png"), std::string::npos);
}

// A procedural 2D texture leaves as the image `filterhost texture` renders
// for its values at the bake size, baked once for the two shapes that use
// it; a solid texture leaves as vertex colours (COLOR_0) from its colour
// map.
TEST_F(Fidelity, ProceduralTexturesLeaveBaked) {
    const json scene = json::parse(R"({
      "materials": [
        {"name": "Tiles", "textures": [{"target": 1, "mapping": {"projection": 1,
          "texture2d": {"pattern": 3, "pattern_scale": 10, "turbulence": 0.6, "detail": 5,
            "colormap": [{"position": 0, "colour": [0.2, 0.2, 0.4]},
                         {"position": 1, "colour": [1, 0.8, 0.6], "interpolation": 2}]}}}]},
        {"name": "Same tiles", "textures": [{"target": 1, "mapping": {"projection": 2,
          "texture2d": {"pattern": 3, "pattern_scale": 10, "turbulence": 0.6, "detail": 5,
            "colormap": [{"position": 0, "colour": [0.2, 0.2, 0.4]},
                         {"position": 1, "colour": [1, 0.8, 0.6], "interpolation": 2}]}}}]},
        {"name": "Solid", "textures": [{"target": 1, "texture3d": {"pattern": 1,
            "colormap": [{"position": 0, "colour": [0.2, 0.4, 0.6]},
                         {"position": 1, "colour": [0.2, 0.4, 0.6]}]}}]}
      ],
      "shapes": [
        {"name": "A", "material": "Tiles", "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]],
         "faces": [[0,1,2,3]]},
        {"name": "B", "material": "Same tiles", "vertices": [[2,0,0],[3,0,0],[3,1,0],[2,1,0]],
         "faces": [[0,1,2,3]]},
        {"name": "C", "material": "Solid", "vertices": [[4,0,0],[5,0,0],[5,1,0],[4,1,0]],
         "faces": [[0,1,2,3]]}
      ]})");
    const std::string input = document("procedural.json", scene);
    ProgramResult rendered = filterhost(
        {"texture", dir.file("expected.png"), "--pattern", "3", "--scale", "10", "--turbulence",
         "0.6", "--detail", "5", "--size", "64x64", "--colormap", "0:#333366,1:#ffcc99:1:hold"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::string expected = readFileBytes(dir.file("expected.png"));

    fs::create_directory(dir.file("side"));
    convert(input, "side/baked.gltf", {"--bake-size", "64"});
    EXPECT_EQ(readFileBytes(dir.file("side/baked_baked_1.png")), expected);
    EXPECT_FALSE(fs::exists(dir.file("side/baked_baked_2.png"))) << "baked once";

    convert(input, "baked.glb", {"--bake-size", "64"});
    Assimp::Importer importer;
    const aiScene *back = read(importer, dir.file("baked.glb"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->mNumTextures, 1u) << "baked once";
    const aiTexture &image = *back->mTextures[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.pcData), image.mWidth), expected);
    for (const char *name : {"A", "B"}) {
        const aiMesh *mesh = meshNamed(back, name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->HasTextureCoords(0)) << name;
        aiString path;
        EXPECT_EQ(
            back->mMaterials[mesh->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &path),
            AI_SUCCESS)
            << name;
    }
    const aiMesh *solid = meshNamed(back, "C");
    ASSERT_NE(solid, nullptr);
    ASSERT_TRUE(solid->HasVertexColors(0));
    for (unsigned i = 0; i < solid->mNumVertices; ++i) {
        EXPECT_NEAR(solid->mColors[0][i].r, 0.2f, 1e-3);
        EXPECT_NEAR(solid->mColors[0][i].g, 0.4f, 1e-3);
        EXPECT_NEAR(solid->mColors[0][i].b, 0.6f, 1e-3);
    }

    ProgramResult refused = filterhost({"convert", "--bake-size", "1", input, dir.file("x.glb")});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_FALSE(fs::exists(dir.file("x.glb")));
}

// Between two formats of the library the normals, texture coordinates and
// vertex colours of the input reach the output unchanged; into a VOR or
// Cinema 4D file one warning says what is lost.
TEST_F(Fidelity, ConversionsBetweenOtherFormatsKeepCornerValues) {
    const std::string model = dir.file("model.obj");
    writeFileBytes(model,
                   "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 0\n"
                   "vt 0.1 0.2\nvt 0.9 0.2\nvt 0.8 0.7\nvt 0.15 0.95\n"
                   "vn 0.6 0 0.8\nvn 0 0.6 0.8\nvn 0 0 1\nvn -0.6 0 0.8\n"
                   "f 1/1/1 2/2/2 3/3/3 4/4/4\n");
    Assimp::Importer source;
    const aiScene *original = read(source, model);
    ASSERT_TRUE(original && original->mNumMeshes == 1);
    const aiMesh &in = *original->mMeshes[0];
    ASSERT_TRUE(in.HasNormals() && in.HasTextureCoords(0) && in.HasVertexColors(0));

    for (const char *output : {"model.glb", "copy.obj", "model.ply"}) {
        convert(model, output);
        Assimp::Importer importer;
        const aiScene *back = read(importer, dir.file(output));
        ASSERT_TRUE(back && back->mNumMeshes == 1) << output;
        const aiMesh &out = *back->mMeshes[0];
        ASSERT_TRUE(out.HasNormals()) << output;
        // Each input vertex (by position) has its values in the output.
        for (unsigned i = 0; i < in.mNumVertices; ++i) {
            bool found = false;
            for (unsigned j = 0; j < out.mNumVertices && !found; ++j) {
                if ((out.mVertices[j] - in.mVertices[i]).Length() > 1e-6f) continue;
                found = true;
                EXPECT_NEAR((out.mNormals[j] - in.mNormals[i]).Length(), 0, 1e-6) << output;
                if (out.HasTextureCoords(0)) {
                    EXPECT_NEAR((out.mTextureCoords[0][j] - in.mTextureCoords[0][i]).Length(), 0,
                                1e-6)
                        << output;
                }
                if (out.HasVertexColors(0)) {
                    const aiColor4D d = out.mColors[0][j] - in.mColors[0][i];
                    EXPECT_NEAR(std::fabs(d.r) + std::fabs(d.g) + std::fabs(d.b), 0, 1e-2)
                        << output;
                }
            }
            EXPECT_TRUE(found) << output << ": vertex " << i;
        }
        EXPECT_TRUE(out.HasTextureCoords(0)) << output;
        EXPECT_TRUE(out.HasVertexColors(0)) << output;
    }

    for (const char *extension : {".v3d", ".c4d"}) {
        ProgramResult result =
            filterhost({"convert", model, dir.file(std::string("model") + extension)});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "filterhost: warning: " + model +
                                  ": texture coordinates, normals, vertex colours are not kept "
                                  "in " +
                                  extension + " files\n");
    }
    ProgramResult plain = filterhost({"convert", kExamples + "/scene.json", dir.file("scene.v3d")});
    EXPECT_EQ(plain.err, "") << "a document carries none";
}

}  // namespace
