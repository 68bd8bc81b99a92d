// Tests of libfilterhost: reading any format into shapes, walking them,
// writing shapes and converting files, and errors given as the command
// gives them (the exit class and the message lines).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "filterhost.h"
#include "test_platform.h"

namespace {

using ::testing::HasSubstr;

// Owns a fresh temporary directory and deletes it with its contents at scope end, even when an
// ASSERT leaves the test early. The tests declare it first, so it is destroyed last, after any
// Scene.
struct Folder {
    std::string path = testplatform::makeTemporaryDirectory(
        (std::filesystem::temp_directory_path() / "libfilterhost-XXXXXX").string());
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
// closed before the caller reads the file. Binary mode keeps line ends as given.
void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Owns one scene handle. Reads fill it through &read.scene, and the tests free only the scene,
// never a shape obtained from it. After a failed read the handle is still null, and that null is
// what the destructor passes on.
struct Scene {
    filterhost_scene *scene = nullptr;
    ~Scene() { filterhost_scene_free(scene); }
};

// Copies the sizes into a vector, with the face count as the length of the array, so they can be
// compared as a whole.
std::vector<uint32_t> sizesOf(const filterhost_shape *shape) {
    const uint32_t *sizes = filterhost_shape_face_sizes(shape);
    return {sizes, sizes + filterhost_shape_face_count(shape)};
}

TEST(LibraryRead, WalksTheShapesOfADocument) {
    Scene read;
    // An ASSERT, since everything below would walk a null scene if the read failed.
    ASSERT_EQ(filterhost_read(FILTERHOST_EXAMPLE, nullptr, &read.scene), FILTERHOST_OK)
        << filterhost_messages();
    EXPECT_STREQ(filterhost_messages(), "");
    // Counts top-level shapes only: the group is one of the three, and its children are reached
    // through filterhost_shape_child.
    ASSERT_EQ(filterhost_scene_shape_count(read.scene), 3u);
    const filterhost_shape *cube = filterhost_scene_shape(read.scene, 0);
    EXPECT_STREQ(filterhost_shape_name(cube), "Cube");
    EXPECT_EQ(filterhost_shape_kind(cube), FILTERHOST_SHAPE_MESH);
    uint8_t rgb[3];
    // rgb is uninitialised until the call returns 1, so the test must stop here otherwise.
    ASSERT_EQ(filterhost_shape_colour(cube, rgb), 1);
    // Widened to int so that a mismatch is printed as numbers rather than characters.
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{200, 40, 40}));
    EXPECT_STREQ(filterhost_shape_material(cube), "Red plastic");
    ASSERT_EQ(filterhost_shape_vertex_count(cube), 8u);
    EXPECT_EQ(
        std::vector<float>(filterhost_shape_vertices(cube), filterhost_shape_vertices(cube) + 3),
        (std::vector<float>{-1, -1, -1}));
    // Six elements of value 4, one per face of the cube. Their sum, 6 * 4 = 24, is the index count
    // checked next.
    EXPECT_EQ(sizesOf(cube), std::vector<uint32_t>(6, 4));
    ASSERT_EQ(filterhost_shape_face_index_count(cube), 24u);
    EXPECT_EQ(std::vector<int32_t>(filterhost_shape_face_indices(cube),
                                   filterhost_shape_face_indices(cube) + 4),
              (std::vector<int32_t>{0, 3, 2, 1}));

    const filterhost_shape *group = filterhost_scene_shape(read.scene, 1);
    EXPECT_EQ(filterhost_shape_kind(group), FILTERHOST_SHAPE_GROUP);
    ASSERT_EQ(filterhost_shape_child_count(group), 2u);
    EXPECT_STREQ(filterhost_shape_name(filterhost_shape_child(group, 0)), "Pyramid");
    // With two children the valid indexes are 0 and 1; one past the end gives null, as it does for
    // top-level shapes below.
    EXPECT_EQ(filterhost_shape_child(group, 2), nullptr);
    EXPECT_EQ(filterhost_shape_kind(filterhost_scene_shape(read.scene, 2)), FILTERHOST_SHAPE_PATCH);
    EXPECT_EQ(filterhost_scene_shape(read.scene, 3), nullptr);
}

// A triangle and a quad, written and read back in each format.
class LibraryWrite : public ::testing::TestWithParam<const char *> {};

TEST_P(LibraryWrite, ShapesComeBackFromTheFile) {
    Folder folder;
    Scene scene{filterhost_scene_new()};
    const float vertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const uint32_t sizes[] = {3, 4};
    // The faces lie end to end, split by sizes: the first 3 entries are the triangle 0,1,2 and the
    // next 4 the quad 0,1,2,3. The call takes no index count, so the array must hold the sum of
    // the sizes, here 7.
    const int32_t indices[] = {0, 1, 2, 0, 1, 2, 3};
    const uint8_t colour[] = {10, 20, 30};
    ASSERT_EQ(filterhost_scene_add_mesh(scene.scene, "Plate", vertices, 4, sizes, 2, indices,
                                        colour, nullptr),
              FILTERHOST_OK);
    const std::string output = folder.file(std::string("plate") + GetParam());
    // With null options the extension of the path is what tells the library which format to write,
    // and the read below relies on it in the same way.
    ASSERT_EQ(filterhost_write(scene.scene, output.c_str(), nullptr), FILTERHOST_OK)
        << filterhost_messages();

    Scene read;
    ASSERT_EQ(filterhost_read(output.c_str(), nullptr, &read.scene), FILTERHOST_OK)
        << filterhost_messages();
    ASSERT_EQ(filterhost_scene_shape_count(read.scene), 1u);
    const filterhost_shape *shape = filterhost_scene_shape(read.scene, 0);
    EXPECT_EQ(filterhost_shape_vertex_count(shape), 4u);
    // Made a std::string so that == compares the text; on the const char * parameter it would
    // compare pointers.
    std::string format = GetParam();
    if (format == ".json" || format == ".v3d") {
        // Formats of our own keep faces and colours as they are.
        EXPECT_EQ(sizesOf(shape), (std::vector<uint32_t>{3, 4}));
        uint8_t rgb[3];
        ASSERT_EQ(filterhost_shape_colour(shape, rgb), 1);
        EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{10, 20, 30}));
    } else {
        // Only a lower bound, because other formats may split the quad: two triangles from it and
        // the original one make 3 faces.
        EXPECT_GE(filterhost_shape_face_count(shape), 2u);
    }
}

#ifdef FILTERHOST_HAVE_ASSIMP
INSTANTIATE_TEST_SUITE_P(Formats, LibraryWrite, ::testing::Values(".json", ".v3d", ".obj", ".glb"));
#else
INSTANTIATE_TEST_SUITE_P(Formats, LibraryWrite, ::testing::Values(".json", ".v3d"));
#endif

TEST(LibraryConvert, KeepsWhatTheFormatsKeep) {
    Folder folder;
    const std::string vor = folder.file("scene.v3d");
    const std::string back = folder.file("back.json");
    ASSERT_EQ(filterhost_convert(FILTERHOST_EXAMPLE, vor.c_str(), nullptr), FILTERHOST_OK)
        << filterhost_messages();
    ASSERT_EQ(filterhost_convert(vor.c_str(), back.c_str(), nullptr), FILTERHOST_OK)
        << filterhost_messages();
    Scene read;
    ASSERT_EQ(filterhost_read(back.c_str(), nullptr, &read.scene), FILTERHOST_OK);
    // The VOR format flattens groups into their visible leaves.
    EXPECT_EQ(filterhost_scene_shape_count(read.scene), 3u);

    // --from and --to as options.
    const std::string text = folder.file("scene.txt");
    const std::string bin = folder.file("scene.bin");
    std::filesystem::copy_file(FILTERHOST_EXAMPLE, text);
    // The members in order are the plug-in folder (null here), the input format and the output
    // format. Neither .txt nor .bin names a format, so the conversion depends on the last two.
    filterhost_options options{nullptr, "json", "v3d"};
    EXPECT_EQ(filterhost_convert(text.c_str(), bin.c_str(), &options), FILTERHOST_OK)
        << filterhost_messages();
    EXPECT_TRUE(std::filesystem::exists(bin));
}

// One row of the failure table. The label both names the test and selects the call made in the
// test body, so the two must match exactly.
struct Failure {
    const char *label;
    int status;
    std::string message;  // part of the messages; "@" stands for the folder
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Failure.
void PrintTo(const Failure &failure, std::ostream *os) { *os << failure.label; }

class LibraryFailure : public ::testing::TestWithParam<Failure> {};

// Turns "cannot read @/absent.json" into "cannot read /tmp/x/absent.json" for the folder /tmp/x.
// Each search starts again from the beginning, so the folder itself must not contain '@'.
std::string replaceAt(std::string text, const std::string &folder) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

TEST_P(LibraryFailure, GivesTheCommandsStatusAndMessage) {
    Folder folder;
    // One vertex, so 0 is the only valid index; the 4 in the face gives "vertex index 4 out of
    // range (1 vertices)".
    writeText(folder.file("bad.json"),
              R"({"shapes": [{"vertices": [[0,0,0]], "faces": [[0,0,4]]}]})");
    writeText(folder.file("short.v3d"), "AVOR");
    const std::string label = GetParam().label;
    // Stays -1 if a label matches no branch.
    int status = -1;
    Scene read;
    if (label == "Missing")
        status = filterhost_read(folder.file("absent.json").c_str(), nullptr, &read.scene);
    else if (label == "UnknownKind")
        status = filterhost_read(folder.file("scene.xyz").c_str(), nullptr, &read.scene);
    else if (label == "InvalidDocument")
        status = filterhost_read(folder.file("bad.json").c_str(), nullptr, &read.scene);
    else if (label == "NotAVorFile")
        status = filterhost_read(folder.file("short.v3d").c_str(), nullptr, &read.scene);
    else if (label == "OutputIsInput")
        status = filterhost_convert(folder.file("bad.json").c_str(),
                                    folder.file("bad.json").c_str(), nullptr);
    else if (label == "NoPlugins") {
        // The folder holds only the two files written above, so the search for plug-ins there
        // finds none.
        filterhost_options options{folder.path.c_str(), nullptr, nullptr};
        status = filterhost_read(folder.file("short.v3d").c_str(), &options, &read.scene);
    } else if (label == "UnwritableFolder") {
        // A separate scene, so that read.scene stays null for the check after the branches.
        Scene empty{filterhost_scene_new()};
        status = filterhost_write(empty.scene, folder.file("no/such/out.json").c_str(), nullptr);
    }
    EXPECT_EQ(status, GetParam().status);
    EXPECT_THAT(filterhost_messages(), HasSubstr(replaceAt(GetParam().message, folder.path)));
    EXPECT_EQ(read.scene, nullptr);
    // A failed write must not create the missing parent folders of its output.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no")));
}

// Usage status is for requests wrong in themselves, failed status for work that could not be done.
// scene.xyz is never created, yet the usage error is expected, so the unknown extension takes
// precedence over the missing file. Labels become test names and must be unique, made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Library, LibraryFailure,
    ::testing::Values(
        Failure{"Missing", FILTERHOST_FAILED,
                "cannot read @/absent.json: No such file or directory\n"},
        Failure{"UnknownKind", FILTERHOST_USAGE,
                "@/scene.xyz: unknown file type (no filter reads this extension)"},
        Failure{"InvalidDocument", FILTERHOST_FAILED,
                "@/bad.json: shapes[0].faces[0]: vertex index 4 out of range (1 vertices)\n"},
        Failure{"NotAVorFile", FILTERHOST_FAILED, "@/short.v3d: "},
        Failure{"OutputIsInput", FILTERHOST_USAGE, "@/bad.json is also an input\n"},
        Failure{"NoPlugins", FILTERHOST_FAILED, "@: no plug-ins found\n"},
        Failure{"UnwritableFolder", FILTERHOST_FAILED, "cannot write @/no/such/out.json: "}),
    [](const ::testing::TestParamInfo<Failure> &info) { return std::string(info.param.label); });

TEST(LibraryMessages, WarningsOfACallThatSucceeds) {
    Folder folder;
    writeText(folder.file("a.json"),
              R"({"shapes": [{"name": "A", "vertices": [[0,0,0]], "material": "Pine"}]})");
    Scene read;
    ASSERT_EQ(filterhost_read(folder.file("a.json").c_str(), nullptr, &read.scene), FILTERHOST_OK);
    // Warnings arrive through the same text as errors, so a caller has to look at the status to
    // tell them apart. The undefined material name is still kept on the shape.
    EXPECT_STREQ(filterhost_messages(),
                 "warning: shape \"A\": material \"Pine\" is not defined by any document\n");
    EXPECT_STREQ(filterhost_shape_material(filterhost_scene_shape(read.scene, 0)), "Pine");
}

TEST(LibraryMessages, AreTheCallingThreadsOwn) {
    Scene read;
    EXPECT_EQ(filterhost_read("absent.json", nullptr, &read.scene), FILTERHOST_FAILED);
    // The successful read here leaves this thread's messages empty. If the text were shared
    // between threads, it would wipe the failure recorded above, and the last check would not find
    // it.
    std::thread other([] {
        Scene scene;
        EXPECT_EQ(filterhost_read(FILTERHOST_EXAMPLE, nullptr, &scene.scene), FILTERHOST_OK);
        EXPECT_STREQ(filterhost_messages(), "");
    });
    other.join();
    EXPECT_THAT(filterhost_messages(), HasSubstr("cannot read absent.json"));
}

TEST(LibraryScene, RefusesMeshesADocumentCouldNotHold) {
    Scene scene{filterhost_scene_new()};
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint32_t sizes[] = {3};
    // Three vertices allow indices 0 to 2, so 3 is the first value out of range.
    const int32_t outOfRange[] = {0, 1, 3};
    const int32_t negative[] = {0, -1, 2};
    EXPECT_EQ(filterhost_scene_add_mesh(scene.scene, "T", vertices, 3, sizes, 1, outOfRange,
                                        nullptr, nullptr),
              FILTERHOST_USAGE);
    EXPECT_STREQ(filterhost_messages(), "shape \"T\": vertex index out of range\n");
    EXPECT_EQ(filterhost_scene_add_mesh(scene.scene, "T", vertices, 3, sizes, 1, negative, nullptr,
                                        nullptr),
              FILTERHOST_USAGE);
    // 1u << 25 is 33,554,432 corners, while the index array passed with it has 3 entries. The size
    // must therefore be refused before the indices are read.
    const uint32_t huge[] = {1u << 25};
    EXPECT_EQ(filterhost_scene_add_mesh(scene.scene, "T", vertices, 3, huge, 1, outOfRange, nullptr,
                                        nullptr),
              FILTERHOST_USAGE);
    EXPECT_THAT(filterhost_messages(), HasSubstr("too many face corners"));
    // None of the refused meshes may leave a partial shape behind.
    EXPECT_EQ(filterhost_scene_shape_count(scene.scene), 0u);
    // Null arguments are answered with the usage status.
    EXPECT_EQ(filterhost_read(nullptr, nullptr, nullptr), FILTERHOST_USAGE);
    EXPECT_EQ(filterhost_write(nullptr, "x.json", nullptr), FILTERHOST_USAGE);
    EXPECT_STREQ(filterhost_version(), FILTERHOST_VERSION_TEXT);
}

}  // namespace
