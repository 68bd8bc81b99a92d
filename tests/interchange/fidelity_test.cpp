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
                 std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {input, dir.file(output)});
        ProgramResult result = filterhost(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string extension = fs::path(output).extension().string();
        if ((extension == ".glb" || extension == ".gltf") && !validatorFolder().empty()) {
            const Validation validation = validateGltf({dir.file(output)});
            EXPECT_TRUE(validation.passed) << validation.report;
            EXPECT_EQ(validation.report.find(" 0 errors, 0 warnings"), validation.report.find(" 0 errors"))
                << validation.report;
        }
    }

    std::string document(const std::string &name, const json &scene)
    {
        const std::string path = dir.file(name);
        writeFileBytes(path, scene.dump());
        return path;
    }
};

const aiScene *read(Assimp::Importer &importer, const std::string &path)
{
    const aiScene *scene = importer.ReadFile(path, 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    return scene;
}

const aiMesh *meshNamed(const aiScene *scene, const std::string &name)
{
    for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
        if (name == scene->mMeshes[m]->mName.C_Str())
            return scene->mMeshes[m];
    ADD_FAILURE() << "no mesh " << name;
    return nullptr;
}

// The area of a mesh's triangles, and how many face away from `side`.
struct Area {
    double area = 0;
    int against = 0;
};
Area areaOf(const aiMesh &mesh, const aiVector3D &side)
{
    Area out;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace &face = mesh.mFaces[f];
        if (face.mNumIndices != 3)
            continue;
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
TEST_F(Fidelity, TexturedFloorSpansItsRepeats)
{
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
TEST_F(Fidelity, ConcavePolygonsKeepTheirArea)
{
    const std::string hexagon = document(
        "hexagon.json",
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
TEST_F(Fidelity, TheTestModelsConcaveRingKeepsItsArea)
{
    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/OBJ/concave_polygon.obj";
    if (!fs::exists(model))
        GTEST_SKIP() << model << " is not installed (assimp-testmodels)";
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
TEST_F(Fidelity, NormalsFollowTheHostsSmoothing)
{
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
    const std::vector<Case> cases = {{"Sharp", true, 30, true},
                                     {"Round", true, 120, false},
                                     {"Flat", false, 120, true}};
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

} // namespace
