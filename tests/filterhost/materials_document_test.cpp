// The material sections of a scene document: every value into the
// material library and back out, defaults, faults named with their place
// (leaving the library as it was), and where image files are looked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document_materials.h"
#include "document_reader.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "scene_host.h"

namespace filterhost {
namespace {

using nlohmann::json;

class MaterialsDocument : public ::testing::Test {
   protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }

    // Gives back the fault message, or an empty string on success. The SceneData is dropped on
    // return, which is enough here because materials and images land in the library; a test that
    // needs the shapes has to call the reader itself.
    static std::string read(const std::string &text, const std::string &folder = ".") {
        SceneData scene;
        return readSceneDocumentText(text, folder, scene);
    }
    // Starts from an empty object rather than a null value, so that a library with nothing to
    // write compares equal to json::object().
    static json written() {
        json document = json::object();
        writeDocumentMaterials(document);
        return document;
    }
    static rt_scene *library() { return gWindow->materialLibrary; }
    // With no callback the walk serves only for its return value, the number of materials.
    static int materialCount() { return rt_foreach_material(library(), nullptr, nullptr); }
};

// Every value given away from its default, so that each one is seen to
// travel: written back, the sections are exactly the document's.
const char *kEveryValue = R"({
  "image_detail": 0.5,
  "images": [{"name": "bricks", "file": "/textures/bricks.png", "reload_on_detail": true}],
  "materials": [
    {"name": "first", "diffuse_colour": [0.1, 0.2, 0.3], "aux_colour": [0.4, 0.5, 0.6],
     "ambient_colour": [0.7, 0.8, 0.9], "ambient": 0.25, "diffuse": 0.5, "specular": 0.75,
     "specular_exponent": 30, "specular_colour": [0.5, 0.5, 0], "specular_mix": 0.125,
     "specular_threshold": 0.0625, "shading_flags": 3, "transmission_colour": [0.2, 0.1, 0],
     "shading_model": 2, "shadow_cast": 0.5, "shadow_receive": 0.25,
     "reflection_colour": [0, 0.1, 0.2], "refraction_index": 1.5,
     "textures": [
       {"target": 4, "operation": 2, "amount": 0.75, "enabled": false,
        "mapping": {"projection": 3, "origin": [1, 2, 3], "axis_u": [0, 1, 0],
                    "axis_v": [0, 0, 1], "axis_w": [1, 0, 0], "image_name": "bricks",
                    "sample_flags": 65, "repeat_u": 2.5, "repeat_v": 3, "uv_scale": [2, 4],
                    "uv_offset": [0.5, 0.25], "uv_rotation": 0.75}},
       {"target": 1, "operation": 1, "amount": 0.5, "enabled": true,
        "mapping": {"projection": 1, "origin": [0, 0, 0], "axis_u": [1, 0, 0],
                    "axis_v": [0, 1, 0], "axis_w": [0, 0, 1], "image_name": "",
                    "sample_flags": 64, "repeat_u": 1, "repeat_v": 1, "uv_scale": [1, 1],
                    "uv_offset": [0, 0], "uv_rotation": 0,
                    "texture2d": {"pattern": 3, "pattern_scale": 12, "turbulence": 0.25,
                                  "detail": 6, "bias": 0.375, "gain": 0.625,
                                  "colormap": [
                                    {"position": 0.25, "colour": [1, 0, 0], "alpha": 0.5,
                                     "interpolation": 2},
                                    {"position": 0.75, "colour": [0, 0, 1], "alpha": 1,
                                     "interpolation": 1}]}}},
       {"target": 12, "operation": 3, "amount": 0.25, "enabled": true,
        "texture3d": {"pattern": 2, "pattern_scale": 5, "turbulence": 0.5, "detail": 2,
                      "bias": 0.25, "gain": 0.75, "solid_scale": [1, 2, 3],
                      "solid_offset": [4, 5, 6], "solid_rotation": [7, 8, 9],
                      "colormap": [{"position": 0.5, "colour": [0.5, 0.5, 0.5], "alpha": 1,
                                    "interpolation": 1}]}},
       {"target": 5, "operation": 1, "amount": 0.5, "enabled": true}
     ]}
  ]
})";

TEST_F(MaterialsDocument, EveryValueGoesInAndComesBack) {
    ASSERT_EQ(read(kEveryValue), "");
    const json expected = json::parse(kEveryValue);
    // Compares parsed values, so key order and spacing don't matter, but the order of textures and
    // colormap entries does. Numbers must come back as the same double: 0.1 plainly widened from a
    // float would be 0.10000000149 and fail.
    EXPECT_EQ(written(), expected);

    // And it is the library that holds them.
    rt_material *m = rt_material_find(library(), "first");
    // Stops the test here on a null material, since the calls below use the pointer.
    ASSERT_NE(m, nullptr);
    // One texture of each sort in the document: an image mapping, a mapping with a 2D pattern, a
    // 3D pattern, and one with no source at all.
    EXPECT_EQ(rt_material_texture_count(m), 4);
    float exponent = 0;
    // Asks the library directly, because a reader and writer that mixed up the same two fields
    // would still agree with each other in the round trip above. RT_GET makes the tag a read into
    // the pointer after it, and RT_END closes the list.
    rt_material_interface(m, RT_GET | RT_MATERIAL_SPECULAR_EXPONENT, &exponent, RT_END);
    EXPECT_EQ(exponent, 30.0f);
    EXPECT_EQ(library()->image_detail, 0.5f);
}

// Every field the library lists for a kind travels under its key, each
// with a value of its own: a document made from the tables alone, read and
// written back, gives every value again.
json tableValues(int kind, int seed) {
    json object = json::object();
    // Walks the library's own table, so a field added there is tested without a change here.
    for (int i = 0; i < rt_field_count(kind); ++i) {
        rt_field_info field{};
        EXPECT_EQ(rt_field_at(kind, i, &field), 0);
        // Quarters are exact in a float, so the values compare equal after the trip. With seed 0
        // the first field gets 0.25 and the second 0.5; with seed 20 the first gets 5.25.
        const double number = 0.25 * (seed + i + 1);
        json value;
        switch (field.form) {
        case RT_FIELD_INTEGER: value = seed + i + 2; break;
        // A flag has no room for a value of its own, so every flag in a table gets the same one.
        case RT_FIELD_FLAG: value = false; break;
        case RT_FIELD_NUMBER: value = number; break;
        case RT_FIELD_FLOATS:
            value = json::array();
            // The components differ too, so a changed order shows: three floats starting at 0.25
            // become 0.25, 1.25, 2.25.
            for (int k = 0; k < field.count; ++k) value.push_back(number + k);
            break;
        case RT_FIELD_TEXT: value = "t" + std::to_string(seed + i); break;
        }
        object[field.key] = value;
    }
    return object;
}

TEST_F(MaterialsDocument, EveryListedFieldTravelsByItsKey) {
    // The seeds set the tables apart, so a value that strayed from one level to another would
    // show: the first field counts as 0.25 in the material, 5.25 in the first texture and 7.75 in
    // its mapping.
    json material = tableValues(RT_FIELDS_MATERIAL, 0);
    // Set after the table values so that it holds whatever the table lists; a material without a
    // name is refused.
    material["name"] = "tables";
    json mapped = tableValues(RT_FIELDS_TEXTURE, 20);
    mapped["mapping"] = tableValues(RT_FIELDS_MAPPING, 30);
    mapped["mapping"]["texture2d"] = tableValues(RT_FIELDS_TEXTURE2D, 50);
    // The 3D pattern needs a second texture, because one texture may not give both "mapping" and
    // "texture3d".
    json solid = tableValues(RT_FIELDS_TEXTURE, 60);
    solid["texture3d"] = tableValues(RT_FIELDS_TEXTURE3D, 70);
    material["textures"] = {mapped, solid};
    // The inner braces make a one-element array, the form "materials" must have.
    const json document = {{"materials", {material}}};
    ASSERT_EQ(read(document.dump()), "");

    json back = written()["materials"][0];
    // The document gave no colormap, yet the writer puts out the default map each pattern was
    // given. Both are taken off so that only the fields from the tables are compared.
    back["textures"][0]["mapping"]["texture2d"].erase("colormap");
    back["textures"][1]["texture3d"].erase("colormap");
    EXPECT_EQ(back, material);
}

// What a document leaves out keeps the library's defaults; a procedural
// texture without "colormap" keeps its copy of the default map, and the
// default image detail is not written.
TEST_F(MaterialsDocument, OmittedValuesKeepTheDefaults) {
    // The empty "texture2d" object still makes the texture a procedural one; its presence counts,
    // not its contents.
    ASSERT_EQ(read(R"({"materials": [{"name": "plain"},
                      {"name": "pattern", "textures": [{"mapping": {"texture2d": {}}}]}]})"),
              "");
    const json document = written();
    EXPECT_FALSE(document.contains("image_detail"));
    // An empty list is left out altogether, not written as an empty array; the same holds for
    // "textures" below.
    EXPECT_FALSE(document.contains("images"));
    const json &plain = document["materials"][0];
    EXPECT_EQ(plain["name"], "plain");
    EXPECT_EQ(plain["diffuse_colour"], json::parse("[1, 0, 0]"));
    EXPECT_EQ(plain["specular_exponent"], 120);
    EXPECT_FALSE(plain.contains("textures"));
    const json &texture = document["materials"][1]["textures"][0];
    EXPECT_EQ(texture["target"], 1);
    EXPECT_EQ(texture["amount"], 0.5);
    EXPECT_EQ(texture["mapping"]["sample_flags"], 64);
    const json &pattern = texture["mapping"]["texture2d"];
    EXPECT_EQ(pattern["pattern_scale"], 10);
    // Compares only the number of entries with the library's default map, not their positions or
    // colours.
    EXPECT_EQ(pattern["colormap"].size(), size_t(rt_colormap_count(library()->default_colormap)));
}

TEST_F(MaterialsDocument, NothingWrittenForAnEmptyLibrary) { EXPECT_EQ(written(), json::object()); }

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message is compared whole, place and wording alike.
struct FaultCase {
    const char *name;
    std::string document;
    std::string message;
};

class MaterialsDocumentFault : public MaterialsDocument,
                               public ::testing::WithParamInterface<FaultCase> {};

// The first material is sound; the fault lies later, and nothing of the
// document reaches the library.
TEST_P(MaterialsDocumentFault, IsNamedWithItsPlaceAndChangesNothing) {
    EXPECT_EQ(read(GetParam().document), GetParam().message);
    EXPECT_EQ(materialCount(), 0);
    // Images and image detail stand ahead of the fault in most of these documents, so a reader
    // that applied values as it went would leave one image and a detail of 2 behind.
    EXPECT_EQ(rt_foreach_image(library(), nullptr, nullptr), 0);
    EXPECT_EQ(library()->image_detail, 1.0f);
}

// Puts the given material after a sound one, so that its faults are placed at materials[1], and
// gives an image and a detail of 2 for the test to find untouched.
std::string withSecond(const std::string &material) {
    return R"({"image_detail": 2, "images": [{"name": "i"}], "materials": [{"name": "ok"}, )" +
           material + "]}";
}

// Nests one texture in that second material, so the places begin with materials[1].textures[0].
std::string texture(const std::string &body) {
    return withSecond(R"({"name": "m", "textures": [)" + body + "]}");
}

// One character over the 59 allowed for a material name, as kLong64 is one over the 63 for an
// image name. The parentheses matter: braces would make a string of two characters.
const std::string kLong60(60, 'x');
const std::string kLong64(64, 'x');

// Unknown keys are tried at each level, including keys that are right elsewhere: "solid_scale"
// belongs to a 3D pattern and is refused in a 2D one. The value 1e300 is a sound double but lies
// beyond the float range, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialsDocumentFault,
    ::testing::Values(
        FaultCase{"MaterialsNotArray", R"({"materials": {}})",
                  "materials: expected an array, found an object"},
        FaultCase{"NameMissing", withSecond("{}"), "materials[1].name: missing"},
        FaultCase{"NameTooLong", withSecond(R"({"name": ")" + kLong60 + R"("})"),
                  "materials[1].name: longer than 59 characters"},
        FaultCase{"DuplicateName", withSecond(R"({"name": "ok"})"),
                  "materials[1].name: another material is named \"ok\""},
        FaultCase{"UnknownMaterialKey", withSecond(R"({"name": "m", "colour": [1, 1, 1]})"),
                  "materials[1].colour: unknown key"},
        FaultCase{"ColourShort", withSecond(R"({"name": "m", "diffuse_colour": [1, 1]})"),
                  "materials[1].diffuse_colour: expected 3 numbers, found 2"},
        FaultCase{"FlagsNotInteger", withSecond(R"({"name": "m", "shading_flags": 1.5})"),
                  "materials[1].shading_flags: expected an integer, found 1.5"},
        FaultCase{"NumberTooLarge", withSecond(R"({"name": "m", "ambient": 1e300})"),
                  "materials[1].ambient: number out of range"},
        FaultCase{"RepeatNotNumber", texture(R"({"mapping": {"repeat_u": "2"}})"),
                  "materials[1].textures[0].mapping.repeat_u: expected a number, found a "
                  "string"},
        FaultCase{"BothSources", texture(R"({"mapping": {}, "texture3d": {}})"),
                  "materials[1].textures[0]: give either \"mapping\" or \"texture3d\", not "
                  "both"},
        FaultCase{"EnabledNotBoolean", texture(R"({"enabled": 1})"),
                  "materials[1].textures[0].enabled: expected true or false, found a number"},
        FaultCase{"ImageNameTooLong",
                  texture(R"({"mapping": {"image_name": ")" + kLong64 + R"("}})"),
                  "materials[1].textures[0].mapping.image_name: longer than 63 characters"},
        FaultCase{"EntryWithoutPosition",
                  texture(R"({"mapping": {"texture2d": {"colormap": [{"colour": [1, 1, 1]}]}}})"),
                  "materials[1].textures[0].mapping.texture2d.colormap[0].position: missing"},
        FaultCase{"UnknownTextureKey", texture(R"({"amount": 1, "weight": 1})"),
                  "materials[1].textures[0].weight: unknown key"},
        FaultCase{"UnknownMappingKey", texture(R"({"mapping": {"scale": [1, 1]}})"),
                  "materials[1].textures[0].mapping.scale: unknown key"},
        FaultCase{"PatternKeyIn3d", texture(R"({"texture3d": {"texture2d": {}}})"),
                  "materials[1].textures[0].texture3d.texture2d: unknown key"},
        FaultCase{"SolidKeyIn2d",
                  texture(R"({"mapping": {"texture2d": {"solid_scale": [1, 1, 1]}}})"),
                  "materials[1].textures[0].mapping.texture2d.solid_scale: unknown key"},
        FaultCase{"Texture3dScale", texture(R"({"texture3d": {"solid_offset": [1, 2]}})"),
                  "materials[1].textures[0].texture3d.solid_offset: expected 3 numbers, found 2"},
        FaultCase{"DetailNotNumber", R"({"image_detail": "high"})",
                  "image_detail: expected a number, found a string"},
        FaultCase{"ImageDuplicate", R"({"images": [{"name": "a"}, {"name": "a"}]})",
                  "images[1].name: another image is named \"a\""},
        FaultCase{"ImageUnknownKey", R"({"images": [{"name": "a", "path": "x.png"}]})",
                  "images[0].path: unknown key"},
        FaultCase{"ImageReloadNotBoolean", R"({"images": [{"name": "a", "reload_on_detail": 1}]})",
                  "images[0].reload_on_detail: expected true or false, found a number"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MaterialsDocument, ListsAreBounded) {
    json entries = json::array();
    // One entry over the limit. The positions run from 0 to 256/256 = 1, so the count is the only
    // thing wrong.
    for (int i = 0; i < 257; ++i)
        entries.push_back({{"position", i / 256.0}, {"colour", {0, 0, 0}}});
    json document = {{"materials",
                      {{{"name", "m"},
                        {"textures", {{{"mapping", {{"texture2d", {{"colormap", entries}}}}}}}}}}}};
    EXPECT_EQ(read(document.dump()),
              "materials[0].textures[0].mapping.texture2d.colormap: 257 entries, at most 256");
    json textures = json::array();
    for (int i = 0; i < 1001; ++i) textures.push_back(json::object());
    // The name "m" can be used again because the document before it was refused whole.
    document = {{"materials", {{{"name", "m"}, {"textures", textures}}}}};
    EXPECT_EQ(read(document.dump()), "materials[0].textures: 1001 entries, at most 1000");
    EXPECT_EQ(materialCount(), 0);
}

// A second document naming a material or image already in the scene is
// refused rather than renamed away from the shapes that name it.
TEST_F(MaterialsDocument, NamesAlreadyInTheSceneAreRefused) {
    // This read must succeed, as it puts the names in the library that the next two run into.
    // Their message differs from the one for a name given twice within a single document.
    ASSERT_EQ(read(R"({"images": [{"name": "i"}], "materials": [{"name": "m"}]})"), "");
    EXPECT_EQ(read(R"({"materials": [{"name": "m"}]})"),
              "materials[0].name: a material named \"m\" is already in the scene");
    EXPECT_EQ(read(R"({"images": [{"name": "i"}]})"),
              "images[0].name: an image named \"i\" is already in the scene");
}

TEST_F(MaterialsDocument, ImageFilesAreLookedForBesideTheDocument) {
    const std::string first = "/data/first";
    ASSERT_EQ(read(R"({"images": [{"name": "a", "file": "a.png"},
                                  {"name": "b", "file": "/abs/b.png"}]})",
                   first),
              "");
    // The first document's folder becomes the image folder, and its relative names can stay as
    // they are.
    EXPECT_EQ(standin::imageFolder(), first);
    // A later document from elsewhere: its relative names carry its folder.
    ASSERT_EQ(read(R"({"images": [{"name": "c", "file": "sub/c.png"}]})", "/data/second"), "");
    const json images = written()["images"];
    // Checked before indexing, since reading past the end of a const json array is undefined.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]["file"], "a.png");
    EXPECT_EQ(images[1]["file"], "/abs/b.png");
    // The folder is already taken by the first document, so "sub/c.png" is joined to
    // "/data/second"; left relative, it would be looked for under "/data/first".
    EXPECT_EQ(images[2]["file"], "/data/second/sub/c.png");
}

// A document read from the current directory still claims it.
TEST_F(MaterialsDocument, DocumentInTheCurrentDirectory) {
    // The empty folder stands for the current directory and is claimed as ".".
    ASSERT_EQ(read(R"({"images": [{"name": "a", "file": "a.png"}]})", ""), "");
    EXPECT_EQ(standin::imageFolder(), ".");
}

// Shapes name their material; the stamp is what the export looks up.
TEST_F(MaterialsDocument, ShapesNameTheirMaterial) {
    // Kept here rather than using read, because the shapes travel in the SceneData and are needed
    // for the build.
    SceneData scene;
    ASSERT_EQ(
        readSceneDocumentText(
            R"({"materials": [{"name": "wood"}], "shapes": [{"material": "wood"}]})", ".", scene),
        "");
    // Comes after the reading, which has put "wood" in the library by then.
    buildHostScene(scene);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    // Looks the stamp up as the export would, without fixing its text: any stamp that finds a
    // material passes.
    EXPECT_NE(rt_material_find(library(), standin::materialStamp(standin::topLevel()[0]).c_str()),
              nullptr);
}

}  // namespace
}  // namespace filterhost
