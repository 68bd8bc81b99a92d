// Generate_New for mesh shapes: transform, faces, pairs, empty and odd shapes.
#include "host_fixture.h"

namespace {

void doubleX(float *vector, int32_t mode) {
    if (mode == 1) vector[0] *= 2.0f;
}

} // namespace

using GenerateTest = HostTest;

TEST_F(GenerateTest, MeshIsCopiedWithEveryVertexTransformed) {
    HostShape *shape = meshShape({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}});
    standin::setPairs(shape, {0, 2, 1, 2});
    GeneratedMesh *mesh = Generate_New(shape, 0x80, doubleX);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 4);
    EXPECT_EQ(mesh->vertices[3], 2.0f);
    EXPECT_EQ(mesh->vertices[6], 2.0f);
    EXPECT_EQ(mesh->vertices[7], 1.0f);
    EXPECT_EQ(shape->vertices[3], 1.0f) << "the shape itself is untouched";
    EXPECT_EQ(mesh->faceCount, 2);
    ASSERT_EQ(mesh->faceListLength, 8);
    EXPECT_EQ(std::vector<int32_t>(mesh->faceList, mesh->faceList + 8),
              (std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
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
    GeneratedMesh *mesh = Generate_New(emptyMesh, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    EXPECT_EQ(mesh->faceListLength, 0);
    EXPECT_EQ(mesh->pairCount, 0);
    Generate_Close(mesh);
    EXPECT_EQ(Generate_New(group, 0x80, nullptr), nullptr);
    EXPECT_EQ(Generate_New(nullptr, 0x80, nullptr), nullptr);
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
    shape->vertexCount = 1000;
    shape->faceListLength = 1000;
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->faceListLength, 4);
    Generate_Close(mesh);
    standin::freeShape(shape);
}
