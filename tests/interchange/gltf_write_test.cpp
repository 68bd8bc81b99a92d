// The glTF writer's own files read as glTF itself (JSON and buffer, no
// library in between): the layout the format asks for, the scene's
// hierarchy, materials, samplers and images, and the values written equal
// to the scene's; the validator clean on both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kExamples = std::string(FILTERHOST_SOURCE_DIR) + "/examples";

// A .glb or .gltf as its JSON and its one buffer's bytes.
struct Asset {
    // In a .glb this is the JSON chunk and in a .gltf the whole file. It has to be a valid
    // document by the time load returns, since values and the tests index straight into it.
    json doc;
    // Stays empty when a .glb has no second chunk or a .gltf names no buffer. From a .glb it
    // includes the padding at the end of the chunk, so it can be longer than the buffer's
    // byteLength.
    std::string bin;
};

// Copying with memcpy allows an offset of any alignment. The bytes are taken in the host's order,
// which matches glTF's little-endian words on a little-endian host. The caller sees to it that
// four bytes exist at the offset.
uint32_t word(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A relative URI's file name (%XX decoded).
std::string fileOf(const std::string &uri) {
    std::string file;
    for (size_t i = 0; i < uri.size(); ++i) {
        // Two characters have to follow the percent sign, so a trailing "%2" is kept as it stands.
        // For "my%20scene.bin" the digits "20" give character 32, a space, and the index skips
        // both of them before the loop's own step.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            file += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            file += uri[i];
        }
    }
    return file;
}

// Picks the form by the file's extension. A .glb is a 12-byte header (magic, version, total
// length) and then chunks of length, type and data, so the JSON's length is at 12, its type at 16
// and its text at 20. The EXPECT checks record a failure and let the reading go on; malformed JSON
// throws from parse.
Asset load(const std::string &path) {
    Asset asset;
    const std::string bytes = readFileBytes(path);
    if (fs::path(path).extension() == ".glb") {
        EXPECT_EQ(bytes.substr(0, 4), "glTF");
        EXPECT_EQ(word(bytes, 8), bytes.size()) << "the header's length";
        const uint32_t jsonLength = word(bytes, 12);
        EXPECT_EQ(jsonLength % 4, 0u);
        EXPECT_EQ(bytes.substr(16, 4), "JSON");
        asset.doc = json::parse(bytes.substr(20, jsonLength));
        // The second chunk starts where the JSON's data ends: its length is at this offset, its
        // type 4 further on and its data 8 further on. With 100 bytes of JSON that is 120, 124 and
        // 128. A file that ends here has no binary chunk, which is how a scene without meshes
        // leaves.
        const size_t bin = 20 + size_t(jsonLength);
        if (bin < bytes.size()) {
            // The length of 4 is given because the type ends in a NUL byte; built from the literal
            // alone, the string would stop before it and hold three characters.
            EXPECT_EQ(bytes.substr(bin + 4, 4), std::string("BIN\0", 4));
            const uint32_t binLength = word(bytes, bin);
            EXPECT_EQ(binLength % 4, 0u);
            // The binary chunk has to end exactly where the file does, so nothing may follow it.
            EXPECT_EQ(bin + 8 + binLength, bytes.size());
            asset.bin = bytes.substr(bin + 8, binLength);
        }
    } else {
        asset.doc = json::parse(bytes);
        if (asset.doc.contains("buffers")) {
            const std::string uri = asset.doc["buffers"][0]["uri"];
            // The URI is relative to the folder of the .gltf, not to the working directory, and is
            // decoded first because the name on disk holds the plain characters.
            asset.bin = readFileBytes((fs::path(path).parent_path() / fileOf(uri)).string());
        }
    }
    return asset;
}

// The values of an accessor, as doubles, `components` a row.
std::vector<double> values(const Asset &asset, int index) {
    // Follows the accessor to its view and reads the numbers back to back from the sum of both
    // offsets. No stride is taken into account, so this serves tightly packed views.
    const json &accessor = asset.doc["accessors"][size_t(index)];
    const json &view = asset.doc["bufferViews"][accessor["bufferView"].get<size_t>()];
    const std::string type = accessor["type"];
    const size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const int componentType = accessor["componentType"];
    // 5123 is unsigned short, at two bytes; the other types read below, 5125 (unsigned int) and
    // 5126 (float), take four.
    const size_t size = componentType == 5123 ? 2 : 4;
    const size_t at = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
    const size_t count = accessor["count"].get<size_t>() * components;
    std::vector<double> out;
    // The range has to fit both the view it belongs to and the bytes that were loaded. Otherwise
    // the result is empty, and nothing is read outside the buffer.
    if (at + count * size >
            view.value("byteOffset", size_t(0)) + view["byteLength"].get<size_t>() ||
        at + count * size > asset.bin.size()) {
        ADD_FAILURE() << "accessor " << index << " past its view or the buffer";
        return out;
    }
    for (size_t i = 0; i < count; ++i) {
        const char *p = asset.bin.data() + at + i * size;
        if (componentType == 5126) {
            float v;
            std::memcpy(&v, p, 4);
            // A double holds every float and every 32-bit integer exactly, so the tests can cast
            // back to float and compare for equality.
            out.push_back(v);
        } else if (componentType == 5125) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            out.push_back(v);
        } else {
            uint16_t v;
            std::memcpy(&v, p, 2);
            out.push_back(v);
        }
    }
    return out;
}

class GltfWriter : public ::testing::TestWithParam<const char *> {
   protected:
    // gtest builds a new fixture for each test and parameter, so every run has its own directory
    // object.
    TemporaryDirectory dir;

    // Converts and validates (when the validator is installed): no error,
    // no warning.
    void convert(const std::string &input, const std::string &output) {
        ProgramResult result = filterhost({"convert", input, dir.file(output)});
        // A failed ASSERT returns from convert alone, not from the test that called it. It also
        // needs the function to return void.
        ASSERT_EQ(result.status, 0) << result.err;
        if (!validatorFolder().empty()) {
            const Validation validation = validateGltf({dir.file(output)});
            EXPECT_TRUE(validation.passed) << validation.report;
            // The space before the first 0 matters: without it "10 errors, 0 warnings" would match
            // as well.
            EXPECT_NE(validation.report.find(" 0 errors, 0 warnings"), std::string::npos)
                << validation.report;
        }
    }
};

// A group of shapes with an image texture, a solid texture (vertex
// colours), a grid of more vertices than unsigned short indices reach and
// a plain colour, written to a file whose name needs escaping in a URI.
TEST_P(GltfWriter, HoldsTheSceneAsTheFormatLaysItOut) {
    const std::string extension = GetParam();
    // The scene names its image by a bare file name, so the copy is put beside scene.json.
    fs::copy_file(kExamples + "/checker.png", dir.file("checker.png"));
    json grid = {{"name", "Grid"}, {"colour", {10, 20, 30}}};
    // The count is past 65535, so Grid needs 32-bit indices while the two small quads stay with
    // 16-bit ones. Both branches of the index check below are then used.
    const int side = 257;  // 66049 vertices
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) grid["vertices"].push_back({x, y, (x * y) % 3});
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // Rows follow one another, so the vertex above v is v + side. The first face is 0, 1,
            // 258, 257, which runs counter-clockwise seen from +z.
            const int v = y * side + x;
            grid["faces"].push_back({v, v + 1, v + side + 1, v + side});
        }
    // Both ends of Solid's colormap have the same colour, so Block's vertex colours are known
    // without working out the pattern. Tile is a unit square mapped along x and y, which makes its
    // texture coordinates simple multiples of its positions.
    json scene = json::parse(R"({
      "images": [{"name": "checker", "file": "checker.png"}],
      "materials": [
        {"name": "Tiles", "diffuse_colour": [0.9, 0.85, 0.8], "textures": [{"target": 1,
          "mapping": {"projection": 1, "image_name": "checker", "repeat_u": 3,
                      "axis_u": [1, 0, 0], "axis_v": [0, 1, 0], "axis_w": [0, 0, 1]}}]},
        {"name": "Solid", "textures": [{"target": 1, "texture3d": {"pattern": 1,
            "colormap": [{"position": 0, "colour": [0.2, 0.4, 0.6]},
                         {"position": 1, "colour": [0.2, 0.4, 0.6]}]}}]}
      ],
      "shapes": [
        {"name": "Parts", "kind": "group", "children": [
          {"name": "Tile", "material": "Tiles", "colour": [230, 217, 204],
           "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2,3]]},
          {"name": "Inner", "kind": "group", "children": [
            {"name": "Block", "material": "Solid",
             "vertices": [[4,0,0],[5,0,0],[5,1,0],[4,1,0]], "faces": [[0,1,2,3]]}]}]}
      ]})");
    // Appended after the group, so Grid is expected as the root's second child.
    scene["shapes"].push_back(grid);
    const std::string input = dir.file("scene.json");
    writeFileBytes(input, scene.dump());
    const std::string output = std::string("my scene.") + extension;
    convert(input, output);
    const Asset asset = load(dir.file(output));
    const json &doc = asset.doc;

    // The hierarchy: the root named after the file, the groups, the shapes.
    const json &nodes = doc["nodes"];
    // The scene has node 0 as its one root. Children are given as indices into the nodes array, so
    // each step down the hierarchy looks the next node up there.
    ASSERT_EQ(doc["scenes"][0]["nodes"], json::array({0}));
    EXPECT_EQ(nodes[0]["name"], "my scene");
    std::vector<std::string> names;
    for (const json &child : nodes[0]["children"])
        names.push_back(nodes[child.get<size_t>()]["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Parts", "Grid"}));
    const json &parts = nodes[nodes[0]["children"][0].get<size_t>()];
    ASSERT_EQ(parts["children"].size(), 2u);
    const json &inner = nodes[parts["children"][1].get<size_t>()];
    EXPECT_EQ(inner["name"], "Inner");
    EXPECT_EQ(nodes[inner["children"][0].get<size_t>()]["name"], "Block");

    // The buffer: every view inside it, on a 4-byte boundary.
    ASSERT_EQ(doc["buffers"].size(), 1u);
    const size_t byteLength = doc["buffers"][0]["byteLength"];
    EXPECT_LE(byteLength, asset.bin.size());
    // A .glb chunk is padded to a multiple of four, so it may run up to three bytes past
    // byteLength: a buffer of 10 bytes would sit in a chunk of 12.
    EXPECT_LT(asset.bin.size() - byteLength, 4u) << "padding alone past the buffer";
    for (const json &view : doc["bufferViews"]) {
        const size_t offset = view.value("byteOffset", size_t(0));
        EXPECT_EQ(offset % 4, 0u) << view;
        EXPECT_LE(offset + view["byteLength"].get<size_t>(), byteLength);
    }

    // Meshes: positions with their bounds, indices of the smallest type
    // that holds the vertex numbers, all within the vertices.
    std::map<std::string, json> meshes;
    for (const json &mesh : doc["meshes"]) meshes[mesh["name"]] = mesh["primitives"][0];
    // Keyed by name, three entries mean that Tile, Block and Grid each have a mesh and the groups
    // have none.
    ASSERT_EQ(meshes.size(), 3u);
    for (const auto &[name, primitive] : meshes) {
        const json &attributes = primitive["attributes"];
        const int position = attributes["POSITION"];
        const std::vector<double> p = values(asset, position);
        const json &accessor = doc["accessors"][size_t(position)];
        for (size_t k = 0; k < 3; ++k) {
            // high starts from low's initial value negated, so low has to be declared first. The
            // first position then replaces both.
            double low = std::numeric_limits<double>::max(), high = -low;
            for (size_t i = k; i < p.size(); i += 3)
                low = std::min(low, p[i]), high = std::max(high, p[i]);
            // Compared exactly: the bounds in the JSON have to read back as the very floats stored
            // in the buffer, not as rounded decimals.
            EXPECT_EQ(accessor["min"][k].get<double>(), low) << name;
            EXPECT_EQ(accessor["max"][k].get<double>(), high) << name;
        }
        const std::vector<double> normals = values(asset, attributes["NORMAL"]);
        ASSERT_EQ(normals.size(), p.size()) << name;
        for (size_t i = 0; i < normals.size(); i += 3)
            EXPECT_NEAR(std::hypot(normals[i], normals[i + 1], normals[i + 2]), 1.0, 1e-5) << name;
        const size_t vertices = p.size() / 3;
        const json &indices = doc["accessors"][primitive["indices"].get<size_t>()];
        // 65535 vertices is the most that shorts may index, with 65534 as the highest index,
        // because glTF keeps the value 65535 out of use as the primitive restart.
        EXPECT_EQ(indices["componentType"], vertices > 65535 ? 5125 : 5123) << name;
        for (double i : values(asset, primitive["indices"])) ASSERT_LT(i, double(vertices)) << name;
        // Tile alone has an image to place, and Block alone a solid texture that has to travel as
        // vertex colours, so any other mesh with these attributes is a failure.
        EXPECT_EQ(attributes.contains("TEXCOORD_0"), name == "Tile") << name;
        EXPECT_EQ(attributes.contains("COLOR_0"), name == "Block") << name;
    }
    // 256 x 256 quads of two triangles with three indices each make 393216. The number does not
    // depend on how many vertices are split for their normals.
    EXPECT_EQ(doc["accessors"][meshes["Grid"]["indices"].get<size_t>()]["count"], 6 * 256 * 256);
    // Each value has to be one of the three channels or an alpha of 1. This does not check which
    // channel it stands in; the order of channels is checked in WritesTheCornerValuesItIsGiven.
    for (double c : values(asset, meshes["Block"]["attributes"]["COLOR_0"]))
        EXPECT_TRUE(std::fabs(c - 0.2) < 1e-3 || std::fabs(c - 0.4) < 1e-3 ||
                    std::fabs(c - 0.6) < 1e-3 || c == 1.0)
            << c;
    // The tile's coordinates: u repeats three times along x, v flipped
    // (glTF's v runs down the image).
    const std::vector<double> uv = values(asset, meshes["Tile"]["attributes"]["TEXCOORD_0"]);
    const std::vector<double> tile = values(asset, meshes["Tile"]["attributes"]["POSITION"]);
    ASSERT_EQ(uv.size() / 2, tile.size() / 3);
    // Positions come from the same file, so the order of vertices does not matter. The corner at
    // (1, 1) has to have u = 3 and v = 0.
    for (size_t i = 0; i < uv.size() / 2; ++i) {
        EXPECT_NEAR(uv[2 * i], 3 * tile[3 * i], 1e-6);
        EXPECT_NEAR(uv[2 * i + 1], 1 - tile[3 * i + 1], 1e-6);
    }

    // Materials: the colour, no metal, the image through a repeating sampler.
    std::map<std::string, json> materials;
    for (const json &material : doc["materials"]) materials[material["name"]] = material;
    const json &tiles = materials["Tiles"]["pbrMetallicRoughness"];
    // The expected value comes from the shape's byte colour: 230 / 255 is about 0.90196, and an
    // unrounded 0.9 would miss it by far more than the tolerance.
    EXPECT_NEAR(tiles["baseColorFactor"][0].get<double>(), 230 / 255.0, 1e-6);
    EXPECT_NEAR(tiles["baseColorFactor"][1].get<double>(), 217 / 255.0, 1e-6);
    // glTF takes a missing metallicFactor as 1, fully metal, so the 0 has to be written out,
    // whereas a roughness of 1 can be left to its default.
    EXPECT_EQ(tiles["metallicFactor"], 0);
    EXPECT_FALSE(tiles.contains("roughnessFactor")) << "roughness 1, the default";
    EXPECT_EQ(doc["materials"][meshes["Tile"]["material"].get<size_t>()]["name"], "Tiles");
    const json &texture = doc["textures"][tiles["baseColorTexture"]["index"].get<size_t>()];
    const json &sampler = doc["samplers"][texture["sampler"].get<size_t>()];
    // 10497 is GL_REPEAT. Tile's u runs to 3, so a clamping sampler would show the image once and
    // then smear its edge.
    EXPECT_EQ(sampler["wrapS"], 10497);
    EXPECT_EQ(sampler["wrapT"], 10497);
    const json &image = doc["images"][texture["source"].get<size_t>()];
    const std::string checker = readFileBytes(kExamples + "/checker.png");
    // A .glb carries the image's bytes unchanged in a buffer view and leaves no .bin beside it. A
    // .gltf refers to separate files, whose URIs have %20 where the names on disk have a space.
    if (extension == "glb") {
        EXPECT_EQ(image["mimeType"], "image/png");
        const json &view = doc["bufferViews"][image["bufferView"].get<size_t>()];
        EXPECT_EQ(
            asset.bin.substr(view.value("byteOffset", size_t(0)), view["byteLength"].get<size_t>()),
            checker);
        EXPECT_FALSE(fs::exists(dir.file("my scene.bin")));
    } else {
        EXPECT_EQ(image["uri"], "my%20scene_checker.png");
        EXPECT_EQ(readFileBytes(dir.file("my scene_checker.png")), checker);
        EXPECT_EQ(doc["buffers"][0]["uri"], "my%20scene.bin");
        // A separate .bin has no chunk padding, so here the length has to match exactly.
        EXPECT_EQ(asset.bin.size(), doc["buffers"][0]["byteLength"].get<size_t>());
    }
}

// Normals, texture coordinates and colours read from a file leave as they
// came (v flipped), position by position.
TEST_P(GltfWriter, WritesTheCornerValuesItIsGiven) {
    const std::string model = dir.file("model.obj");
    // Each corner has its own position, colour, texture coordinate and normal, so values given to
    // the wrong vertex would show. The normals are already of unit length (0.6 and 0.8), so
    // normalising them changes nothing beyond rounding.
    writeFileBytes(model,
                   "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 0\n"
                   "vt 0.1 0.2\nvt 0.9 0.2\nvt 0.8 0.7\nvt 0.15 0.95\n"
                   "vn 0.6 0 0.8\nvn 0 0.6 0.8\nvn 0 0 1\nvn -0.6 0 0.8\n"
                   "f 1/1/1 2/2/2 3/3/3 4/4/4\n");
    // A row is the position (0 to 2), the normal (3 to 5), the texture coordinates as in the OBJ
    // (6 and 7) and the colour (8 to 10).
    const std::vector<std::vector<float>> expected = {
        {0, 0, 0, 0.6f, 0, 0.8f, 0.1f, 0.2f, 1, 0, 0},
        {1, 0, 0, 0, 0.6f, 0.8f, 0.9f, 0.2f, 0, 1, 0},
        {1, 1, 0, 0, 0, 1, 0.8f, 0.7f, 0, 0, 1},
        {0, 1, 0, -0.6f, 0, 0.8f, 0.15f, 0.95f, 1, 1, 0}};
    const std::string output = std::string("model.") + GetParam();
    convert(model, output);
    const Asset asset = load(dir.file(output));
    ASSERT_EQ(asset.doc["meshes"].size(), 1u);
    const json &attributes = asset.doc["meshes"][0]["primitives"][0]["attributes"];
    const std::vector<double> p = values(asset, attributes["POSITION"]);
    const std::vector<double> n = values(asset, attributes["NORMAL"]);
    const std::vector<double> t = values(asset, attributes["TEXCOORD_0"]);
    const std::vector<double> c = values(asset, attributes["COLOR_0"]);
    // Four vertices: three numbers each for position and normal, two for texture coordinates and
    // four for colour, which has an alpha. The loop below relies on these sizes for its indexing.
    ASSERT_EQ(p.size(), 12u);
    ASSERT_EQ(n.size(), 12u);
    ASSERT_EQ(t.size(), 8u);
    ASSERT_EQ(c.size(), 16u);
    for (size_t i = 0; i < 4; ++i) {
        // The row is found by position because the writer may number the vertices in another
        // order. The pointer goes into expected, which outlives the loop.
        const std::vector<float> *row = nullptr;
        for (const auto &e : expected)
            if (float(p[3 * i]) == e[0] && float(p[3 * i + 1]) == e[1] &&
                float(p[3 * i + 2]) == e[2])
                row = &e;
        ASSERT_NE(row, nullptr) << "vertex " << i;
        const std::vector<float> &e = *row;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(float(n[3 * i + k]), e[3 + k]) << "vertex " << i;
        EXPECT_EQ(float(t[2 * i]), e[6]) << "vertex " << i;
        // The flip is worked out in float here too, since the comparison is exact: the first
        // corner's 0.2 has to leave as 1.0f - 0.2f.
        EXPECT_EQ(float(t[2 * i + 1]), 1.0f - e[7]) << "vertex " << i;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(float(c[4 * i + k]), e[8 + k]) << "vertex " << i;
        EXPECT_EQ(float(c[4 * i + 3]), 1.0f);
    }
}

// A scene with nothing visible: a valid asset of its nodes alone.
TEST_P(GltfWriter, WritesAnEmptySceneAsItsNodes) {
    const std::string input = dir.file("empty.json");
    writeFileBytes(input, R"({"shapes": [{"name": "G", "kind": "group", "children": [
        {"name": "H", "hidden": true, "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}]})");
    const std::string output = std::string("empty.") + GetParam();
    convert(input, output);
    const Asset asset = load(dir.file(output));
    // glTF does not allow empty arrays or a buffer of no bytes, so these keys have to be absent
    // rather than empty.
    EXPECT_FALSE(asset.doc.contains("buffers"));
    EXPECT_FALSE(asset.doc.contains("meshes"));
    EXPECT_FALSE(asset.doc.contains("materials"));
    EXPECT_EQ(asset.doc["asset"]["version"], "2.0");
    // The root and G. The hidden H gets no node, though the group that held it stays.
    ASSERT_EQ(asset.doc["nodes"].size(), 2u);
    EXPECT_EQ(asset.doc["nodes"][1]["name"], "G");
    EXPECT_FALSE(fs::exists(dir.file("empty.bin")));
}

// The generator makes the extension the end of each test's name, as in
// Forms/GltfWriter.WritesAnEmptySceneAsItsNodes/glb, where gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Forms, GltfWriter, ::testing::Values("glb", "gltf"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
