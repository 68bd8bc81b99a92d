// Small files that ask for a great deal of work or memory: each is made in
// the test, imported, and its result checked (names, the capped grid, the
// host memory per shape, the refusal of a foreign file); none may run long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <zlib.h>

#include "host/standin.h"
#include "host_said.h"
#include "import/import_driver.h"
#include "format/read_cursor.h"
#include "rtlib/rtlib.h"
#include "shell/filter_state.h"
#include "transfer/shape_material.h"
#include "vor_builder.h"

using namespace vorplug;  // the read cursor

namespace {

class HostileInput : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        startBlocks_ = standin::liveBlocks();
        gFilterState = &state_;
    }
    void TearDown() override {
        gFilterState = nullptr;
        standin::setMemoryLimit(0);
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), startBlocks_);
    }

    // The bytes written gzip-compressed (as the import reads either form).
    std::string gzipFile(const Bytes &bytes, const char *name = "in.v3d.gz") {
        const std::string path = dir_.file(name);
        gzFile gz = gzopen(path.c_str(), "wb9");
        EXPECT_NE(gz, nullptr);
        EXPECT_EQ(gzwrite(gz, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
        EXPECT_EQ(gzclose(gz), Z_OK);
        return path;
    }
    int32_t import(const std::string &path) {
        const int32_t result = importScene(&state_, path.c_str());
        EXPECT_EQ(state_.importedShapes, nullptr);
        EXPECT_EQ(gReadBuffer, nullptr);
        return result;
    }

    TempDir dir_;
    FilterState state_{};
    long startBlocks_ = 0;
};

// A "TX2D" body with no colour-map entries of its own.
VorBuilder &plainTexture(VorBuilder &b) {
    b.tag("TX2D").i32(4);
    for (int i = 0; i < 9; ++i) b.f32(i % 4 == 0 ? 1.0f : 0.0f);
    b.i32(1).f32(100);
    for (int i = 0; i < 4; ++i) b.f32(0.5f);
    return b.f32(1).f32(1).f32(0).i32(0);
}

// One shape record holding `chunks` plain "TX2D" chunks.
Bytes textureChunksFile(int chunks) {
    VorBuilder b;
    b.header().tag("SHAP");
    for (int i = 0; i < chunks; ++i) plainTexture(b);
    return b.tag("ESHA").tag("EOF ").bytes();
}

TEST_F(HostileInput, ManyTextureChunksGiveEveryMaterialItsNameInTurn) {
    // Every "TX2D" makes a material named after the shape ("Shape"), made
    // unique: "Shape", "Shape.1", ... "Shape.15999".
    constexpr int kChunks = 16000;
    const std::string path = gzipFile(textureChunksFile(kChunks));
    ASSERT_EQ(import(path), 1);
    ASSERT_EQ(standin::topLevel().size(), 1u);

    rt_scene *scene = gWindow->materialLibrary;
    ASSERT_EQ(rt_foreach_material(scene, nullptr, nullptr), kChunks);
    // The registry runs newest first.
    int expected = kChunks - 1;
    for (const rt_material *m = scene->materials; m; m = m->next, --expected) {
        const std::string name = expected == 0 ? "Shape" : "Shape." + std::to_string(expected);
        ASSERT_EQ(m->name, name);
    }
    // The shape keeps the last one.
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]),
              "Shape." + std::to_string(kChunks - 1));
}

TEST_F(HostileInput, TextureChunksBeyondTheMemoryLimitEndTheImportWithTheShapeSoFar) {
    // Each "TX2D" makes a material of its own, some 1 to 1.5 KB of the
    // library's memory with its share of the name index: 40000 of them, a
    // file of a few hundred KB compressed, would take some 50 MB; the
    // library's records are held to the host's limit.
    constexpr int kChunks = 40000;
    const std::string path = gzipFile(textureChunksFile(kChunks));
    const long failuresBefore = standin::allocationFailures();
    standin::setMemoryLimit(std::max(standin::liveBytes(), standin::libraryBytes()) + (8u << 20));
    EXPECT_EQ(import(path), 0);
    EXPECT_GT(standin::allocationFailures(), failuresBefore);
    EXPECT_LE(standin::libraryBytes(), standin::memoryLimit());
    const int made = rt_foreach_material(gWindow->materialLibrary, nullptr, nullptr);
    EXPECT_GT(made, 1000);
    EXPECT_LT(made, kChunks);
    // The shape read so far is kept, with the last material made whole.
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_FALSE(standin::materialStamp(standin::topLevel()[0]).empty());
    standin::setMemoryLimit(0);
}

// One shape record of `chunks` "MAPP" chunks without image data.
Bytes imageChunksFile(int chunks) {
    VorBuilder b;
    b.header().tag("SHAP");
    for (int i = 0; i < chunks; ++i) b.mapp(0);
    return b.tag("ESHA").tag("EOF ").bytes();
}

TEST_F(HostileInput, ManyImageChunksInOneRecordFillOneMaterialToItsMostTextures) {
    // The record's image textures make one material, its textures held to
    // their most; the chunks after it are read in step and counted in one
    // warning.
    constexpr int kChunks = 20000;
    const std::string path = gzipFile(imageChunksFile(kChunks));
    ASSERT_EQ(import(path), 1);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    rt_scene *scene = gWindow->materialLibrary;
    ASSERT_EQ(rt_foreach_material(scene, nullptr, nullptr), 1);
    EXPECT_EQ(rt_material_texture_count(rt_material_find(scene, "Shape")), kMostRecordTextures);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape");
    const std::vector<std::string> said = standin::diagnostics();
    if (hostOffersServices()) {
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "warning: " + std::to_string(kChunks - kMostRecordTextures) +
                                   " texture chunks past a shape's 256th passed over");
    } else {
        EXPECT_TRUE(said.empty());
    }
}

// A patch record of n x n control points of degree n - 4 both ways (4
// spans), clamped, flat, asking for `steps` steps a span.
Bytes patchFile(int32_t n, int32_t degree, int32_t steps) {
    VorBuilder b;
    b.header().tag("SHAP").tag("NURB");
    const int32_t knots = n + degree + 1;
    b.i32(28 + 4 * (2 * knots + 4 * n * n))
        .i32(n)
        .i32(n)
        .i32(knots)
        .i32(knots)
        .i32(1)
        .i32(steps)
        .i32(steps);
    for (int direction = 0; direction < 2; ++direction)
        for (int32_t k = 0; k < knots; ++k) {
            const int32_t interior = k - degree;
            b.f32(interior <= 0            ? 0.0f
                  : interior >= n - degree ? 1.0f
                                           : float(interior) / float(n - degree));
        }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) b.f32(float(i)).f32(float(j)).f32(0).f32(1);
    return b.tag("ESHA").tag("EOF ").bytes();
}

TEST_F(HostileInput, HighDegreePatchAskingForMillionsOfVerticesTessellatesWithinTheBudget) {
    // Degree 32 x 32 with 1000 steps in each of 4 spans: 4001 x 4001 samples
    // asked for.
    ASSERT_EQ(import(gzipFile(patchFile(36, 32, 1000))), 1);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    HostShape *shape = standin::topLevel()[0];
    ASSERT_NE(shape->patch, nullptr);
    GeneratedMesh *mesh = Generate_New(shape, 0, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertexCount, 40000);
    EXPECT_LE(int64_t(mesh->vertexCount) * 33 * 33, int64_t(1) << 26);
    const int32_t side = int32_t(std::lround(std::sqrt(double(mesh->vertexCount))));
    EXPECT_EQ(side * side, mesh->vertexCount);
    const float *last = mesh->vertices + 3 * (mesh->vertexCount - 1);
    EXPECT_NEAR(last[0], 35.0, 1e-3);
    EXPECT_NEAR(last[1], 35.0, 1e-3);
    Generate_Close(mesh);
}

// "SHAP" "ESHA" `count` times.
Bytes emptyShapes(int count) {
    VorBuilder b;
    b.header();
    for (int i = 0; i < count; ++i) b.tag("SHAP").tag("ESHA");
    return b.tag("EOF ").bytes();
}

TEST_F(HostileInput, EmptyShapeRecordsCostAtMostTwoHundredFiftySixBytesEach) {
    constexpr int kShapes = 50000;
    const std::string path = gzipFile(emptyShapes(kShapes));
    const std::size_t before = standin::liveBytes();
    standin::resetPeakBytes();
    ASSERT_EQ(import(path), 1);
    ASSERT_EQ(standin::topLevel().size(), std::size_t(kShapes));
    // Held once they are in the scene, and at the peak of the import (the
    // loaded file, about 8 bytes a record, included).
    EXPECT_LE((standin::liveBytes() - before) / kShapes, 256u);
    EXPECT_LE((standin::peakBytes() - before) / kShapes, 256u);
}

TEST_F(HostileInput, ShapesBeyondTheMemoryLimitEndTheImportWithTheShapesSoFar) {
    constexpr int kShapes = 200000;
    const std::string path = gzipFile(emptyShapes(kShapes));
    // Room for the loaded file and some ten thousand shapes.
    standin::setMemoryLimit(standin::liveBytes() + (2u << 20) + 10000 * 256);
    EXPECT_EQ(import(path), 0);
    const std::size_t kept = standin::topLevel().size();
    EXPECT_GT(kept, 1000u);
    EXPECT_LT(kept, std::size_t(kShapes));
    EXPECT_NE(readCorruptReason(), nullptr);
    EXPECT_LE(standin::liveBytes(), standin::memoryLimit());
    // Memory is back: the next import goes through.
    standin::setMemoryLimit(0);
    EXPECT_EQ(import(gzipFile(emptyShapes(3), "small.v3d.gz")), 1);
    EXPECT_EQ(standin::topLevel().size(), kept + 3);
}

TEST_F(HostileInput, ForeignFilesAreRefusedAfterTheirFirstBytes) {
    // 64 MB of zeros, compressed to some 64 KB, and 4 MB of them plain.
    const Bytes zeros(64u << 20, 0);
    const std::string packed = gzipFile(zeros, "zeros.v3d.gz");
    const std::string plain = dir_.file("zeros.v3d");
    writeFileBytes(plain, Bytes(4u << 20, 0));
    for (const std::string &path : {packed, plain}) {
        standin::resetPeakBytes();
        const std::size_t before = standin::liveBytes();
        EXPECT_EQ(import(path), 0) << path;
        ASSERT_NE(readCorruptReason(), nullptr);
        EXPECT_STREQ(readCorruptReason(), "not a VOR file");
        // One load step was held, not the file.
        EXPECT_LE(standin::peakBytes() - before, 64u << 10) << path;
    }
    EXPECT_TRUE(standin::topLevel().empty());
}

}  // namespace
