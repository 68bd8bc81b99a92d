// Generate_New for mesh shapes: transform, faces, pairs, empty and odd shapes.
#include <cstring>

#include "host_fixture.h"

namespace {

// Passes small shapes to Generate_New with an options word and a per-vertex callback, then
// compares the mesh's counts, lists and floats with values worked out by hand or by the same
// transform. A mesh may point into the shape's own arrays, so the tests close the mesh before they
// free the shape; the fixture then checks that no block is left. The callback here changes X in
// place and only in mode 1, so a doubled X also shows which mode was passed.
void doubleX(float *vector, int32_t mode) {
    if (mode == 1) vector[0] *= 2.0f;
}

}  // namespace

using GenerateTest = HostTest;

TEST_F(GenerateTest, MeshIsCopiedWithEveryVertexTransformed) {
    // A unit square of two triangles that share the edge 0-2.
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}});
    standin::setPairs(shape, {0, 2, 1, 2});
    GeneratedMesh *mesh = Generate_New(shape, 0x80, doubleX);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 4);
    // Three floats a vertex: index 3 is X of vertex 1, index 6 is X of vertex 2 and index 7 its Y,
    // which the callback leaves alone.
    EXPECT_EQ(mesh->vertices[3], 2.0f);
    EXPECT_EQ(mesh->vertices[6], 2.0f);
    EXPECT_EQ(mesh->vertices[7], 1.0f);
    EXPECT_EQ(shape->vertices[3], 1.0f) << "the shape itself is untouched";
    EXPECT_EQ(mesh->faceCount, 2);
    // Each face is stored as its corner count followed by its indices, so two triangles take 2 *
    // (1 + 3) = 8 entries.
    ASSERT_EQ(mesh->faceListLength, 8);
    EXPECT_EQ(std::vector<int32_t>(mesh->faceList, mesh->faceList + 8),
              (std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
    // Counts pairs, not integers: the list holds two indices for each.
    ASSERT_EQ(mesh->pairCount, 2);
    EXPECT_EQ(std::vector<int32_t>(mesh->pairList, mesh->pairList + 4),
              (std::vector<int32_t>{0, 2, 1, 2}));
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(GenerateTest, SmoothingOptionGivesTheMeshUnchangedAndNullTransformIsIdentity) {
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    GeneratedMesh *plain = Generate_New(shape, 0x80, nullptr);
    GeneratedMesh *smoothed = Generate_New(shape, 0x1184, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(smoothed, nullptr);
    EXPECT_EQ(smoothed->vertexCount, plain->vertexCount);
    EXPECT_EQ(smoothed->faceListLength, plain->faceListLength);
    EXPECT_EQ(smoothed->vertices[3], 1.0f);
    Generate_Close(plain);
    Generate_Close(smoothed);
    standin::freeShape(shape);
}

TEST_F(GenerateTest, ShapesWithoutGeometry) {
    HostShape *emptyMesh = Init_GEN3D(8192, 0);
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "group");
    // A mesh shape without geometry gives a real mesh with zero counts, which must still be
    // closed; a group or a null shape gives null.
    GeneratedMesh *mesh = Generate_New(emptyMesh, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    EXPECT_EQ(mesh->faceListLength, 0);
    EXPECT_EQ(mesh->pairCount, 0);
    Generate_Close(mesh);
    EXPECT_EQ(Generate_New(group, 0x80, nullptr), nullptr);
    EXPECT_EQ(Generate_New(nullptr, 0x80, nullptr), nullptr);
    // Null is accepted, so a caller may close a result without testing it first.
    Generate_Close(nullptr);
    standin::freeShape(emptyMesh);
    standin::freeShape(group);
}

TEST_F(GenerateTest, NonMeshStatusWithVerticesIsStillAMesh) {
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    shape->status = HOST_STATUS_PATCH;  // patch bit but no patch record
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(GenerateTest, CountsBeyondTheBlocksAreNotRead) {
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    // The record now claims 1000 of each, but its blocks hold 9 floats and 4 integers. The mesh
    // must come out with 9 / 3 = 3 vertices and 4 list entries, so the counts are held to the size
    // of the blocks.
    shape->vertexCount = 1000;
    shape->faceListLength = 1000;
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->faceListLength, 4);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

namespace {

// Compares bytes because float comparison would mislead both ways: a NaN differs from itself, and
// -0.0f equals 0.0f.
bool sameBits(const float *a, const float *b, std::size_t count) {
    return std::memcmp(a, b, 4 * count) == 0;
}

// The axis letters and the scale are what _TRUN_ctxtTransformIO applies while the registration is
// active.
standin::Registration registrationWith(const char *x, const char *y, const char *z, double scale) {
    standin::Registration registration;
    registration.name = "probe";
    registration.axisX = x;
    registration.axisY = y;
    registration.axisZ = z;
    registration.scale = scale;
    return registration;
}

}  // namespace

// Where nothing changes the vertices the mesh is the shape's own arrays;
// where the transform or the smoothing option asks for it, a copy with each
// vertex transformed.  Either way the values are those the transform gives,
// to the bit (a signalling NaN comes out quiet through any transform, so a
// shape holding one is copied), and Generate_Close frees only what the mesh
// owns (the fixture counts the blocks).
TEST_F(GenerateTest, OwnArraysWhereNothingChangesThemElseATransformedCopy) {
    float signalling;
    // All exponent bits set, the top fraction bit clear and the fraction not zero: a signalling
    // NaN. It is copied in as bytes, so no arithmetic can turn it quiet on the way.
    const uint32_t bits = 0x7f800001u;
    std::memcpy(&signalling, &bits, 4);
    struct Case {
        const char *name;
        standin::Registration registration;
        int32_t options;
        // An index into the floats, not the vertices: 4 is Y of vertex 1, 9000 is X of vertex 3000
        // and 14000 is Z of vertex 4666. It must stay below 3 * vertexCount, which is 15000 for
        // 5000 vertices.
        std::size_t signallingAt;  // the float replaced by a signalling NaN; 0: none
        // Whether the mesh must hold the shape's own vertex pointer rather than a copy.
        bool borrowed;
        int32_t vertexCount = 4;  // past the first four: more vertices no face names
    };
    const Case cases[] = {
        {"identity", registrationWith("X", "Y", "Z", 1.0), 0x80, 0, true},
        {"identity_smoothed", registrationWith("X", "Y", "Z", 1.0), 0x1184, 0, false},
        {"identity_signalling_nan", registrationWith("X", "Y", "Z", 1.0), 0x80, 4, false},
        {"identity_smoothed_signalling_nan", registrationWith("X", "Y", "Z", 1.0), 0x1184, 4,
         false},
        {"identity_smoothed_many_vertices", registrationWith("X", "Y", "Z", 1.0), 0x1184, 0, false,
         5000},
        {"identity_smoothed_signalling_nan_far_on", registrationWith("X", "Y", "Z", 1.0), 0x1184,
         14000, false, 5000},
        {"identity_signalling_nan_far_on", registrationWith("X", "Y", "Z", 1.0), 0x80, 9000, false,
         5000},
        {"swapped_axes", registrationWith("Y", "-X", "Z", 1.0), 0x80, 0, false},
        {"scaled", registrationWith("X", "Y", "Z", 2.5), 0x80, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> vertices = {0.5f, -1, 2, 1, 0, -0.0f, 3, 4, 5, 6, 7, 8};
        for (int32_t i = 4; i < c.vertexCount; ++i)
            for (int axis = 0; axis < 3; ++axis) vertices.push_back(0.25f * float(i) - float(axis));
        if (c.signallingAt > 0) vertices[c.signallingAt] = signalling;
        HostShape *shape = meshShape(vertices, {{0, 1, 2}, {0, 2, 3}});
        standin::setPairs(shape, {0, 2});
        // Has to come before the expected values are worked out, since the transform depends on
        // the active registration.
        standin::setActiveRegistration(c.registration);
        std::vector<float> expected = vertices;
        // The reference is the transform itself, applied to one vertex at a time in mode 1, so the
        // check holds for any axes and scale.
        for (std::size_t i = 0; i < expected.size(); i += 3) _TRUN_ctxtTransformIO(&expected[i], 1);
        GeneratedMesh *mesh = Generate_New(shape, c.options, _TRUN_ctxtTransformIO);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->vertexCount, c.vertexCount);
        // Compares addresses: equal pointers mean a borrowed array, and both outcomes are checked.
        EXPECT_EQ(mesh->vertices == shape->vertices, c.borrowed);
        EXPECT_TRUE(sameBits(mesh->vertices, expected.data(), expected.size()));
        EXPECT_TRUE(sameBits(shape->vertices, vertices.data(), vertices.size()))
            << "the shape is untouched";
        ASSERT_EQ(mesh->faceListLength, 8);
        EXPECT_EQ(std::vector<int32_t>(mesh->faceList, mesh->faceList + 8),
                  (std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
        ASSERT_EQ(mesh->pairCount, 1);
        EXPECT_EQ(mesh->pairList[1], 2);
        Generate_Close(mesh);
        // Cleared in each round so that no registration stays active after the last case.
        standin::setActiveRegistration(std::nullopt);
        standin::freeShape(shape);
    }
}

TEST_F(GenerateTest, NegativeFaceCountGivesNoFaces) {
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    // The face list itself stays intact; only the count is bad, and it must come out as 0 rather
    // than be passed on.
    shape->faceCount = -3;
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->faceCount, 0);
    Generate_Close(mesh);
    standin::freeShape(shape);
}
