// Shape building on import: new shapes, edges, vertex records, status bits.
#include <cmath>
#include <cstring>

#include "host_fixture.h"

namespace {

// Vertices 0 to 3 go round the bottom at z = 0, and 4 to 7 repeat the same round at z = 1, so
// vertex v + 4 lies above vertex v.
const std::vector<float> kCubeVertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                          0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
// Outward-facing (counter-clockwise seen from outside).
const std::vector<std::vector<int32_t>> kCubeFaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                      {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};

// Mirrors one vertex record: 12 bytes of normal and 8 of texture coordinates make the 20-byte
// stride used below.
struct Record {
    float normal[3];
    float uv[2];
};

// Copies the bytes out of the untyped block. There is no range check, so the vertex must have a
// record in the block.
Record recordOf(const HostShape *shape, int32_t vertex) {
    Record record;
    std::memcpy(&record, static_cast<const unsigned char *>(shape->vertexRecords) + 20 * vertex,
                20);
    return record;
}

}  // namespace

using ShapeBuildTest = HostTest;

TEST_F(ShapeBuildTest, NewShapeIsAnEmptyMeshWithTheDefaultName) {
    HostShape *shape = Init_GEN3D(8192, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->status, HOST_STATUS_MESH);
    EXPECT_STREQ(shape->shapeName, "Shape");
    EXPECT_EQ(shape->vertexCount, 0);
    EXPECT_EQ(shape->firstChild, nullptr);
    EXPECT_EQ(shape->patch, nullptr);
    standin::freeShape(shape);
}

// The face list is packed: a corner count, then that many vertex indices, face after face. The
// face count is given separately so that a case can make it disagree with the list.
struct EdgeCase {
    const char *name;
    int32_t vertices;
    std::vector<int32_t> faceList;
    int32_t faceCount;
    int32_t edges;
};

class EdgeTest : public HostTest, public ::testing::WithParamInterface<EdgeCase> {};

// The fields are filled by hand so that malformed lists reach Cree_aretes_forme unchanged. The
// coordinates are never set, as edges follow from the indices alone.
TEST_P(EdgeTest, EachUndirectedEdgeOnce) {
    const EdgeCase &c = GetParam();
    HostShape *shape = Init_GEN3D(8192, 0);
    shape->vertexCount = c.vertices;
    shape->vertices = static_cast<float *>(Alloc(c.vertices, 12));
    shape->faceCount = c.faceCount;
    shape->faceListLength = static_cast<int32_t>(c.faceList.size());
    shape->faceList = static_cast<int32_t *>(Alloc(shape->faceListLength, 4));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!c.faceList.empty()) std::memcpy(shape->faceList, c.faceList.data(), 4 * c.faceList.size());
    Cree_aretes_forme(shape);
    EXPECT_EQ(standin::edgeCount(shape), c.edges);
    standin::freeShape(shape);
}

// In shared_edge two triangles have 3 + 3 sides and share 0-2, which leaves 5. In opposite_winding
// 1-2 and 2-1 count as one edge. A face with a bad index adds no edges but the walk goes on after
// it, whereas a negative count ends it. In face_past_the_list a count of 7 has two indices left,
// so that face gives nothing. The degenerate corner drops 0-0 and joins 0-1 with 1-0, leaving 1.
// Empty faces still use up the face count, so the triangle there is the third.
INSTANTIATE_TEST_SUITE_P(
    Meshes, EdgeTest,
    ::testing::Values(EdgeCase{"triangle", 3, {3, 0, 1, 2}, 1, 3},
                      EdgeCase{"shared_edge", 4, {3, 0, 1, 2, 3, 0, 2, 3}, 2, 5},
                      EdgeCase{"opposite_winding", 4, {3, 0, 1, 2, 3, 2, 1, 3}, 2, 5},
                      EdgeCase{"out_of_range_face_skipped", 3, {3, 0, 1, 2, 3, 0, 1, 9}, 2, 3},
                      EdgeCase{"negative_index_skipped", 3, {3, 0, -1, 2, 3, 0, 1, 2}, 2, 3},
                      EdgeCase{"face_past_the_list", 3, {3, 0, 1, 2, 7, 0, 1}, 2, 3},
                      EdgeCase{"negative_count_ends", 3, {-2, 0, 1, 2}, 1, 0},
                      EdgeCase{"empty_faces", 3, {0, 0, 3, 0, 1, 2}, 3, 3},
                      EdgeCase{"degenerate_corner", 3, {3, 0, 0, 1}, 1, 1},
                      EdgeCase{"face_count_limits_the_walk", 4, {3, 0, 1, 2, 3, 0, 2, 3}, 1, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// Six faces of four sides, each side shared by two faces, give 24 / 2 = 12 edges. Three
// perpendicular faces meet at a corner, so its unit normal has components of size 1/sqrt(3),
// positive where the coordinate is 1 and negative where it is 0. Faces wound the other way would
// flip every sign.
TEST_F(ShapeBuildTest, CubeHasTwelveEdgesAndOutwardCornerNormals) {
    HostShape *shape = meshShape(kCubeVertices, kCubeFaces);
    EXPECT_EQ(standin::edgeCount(shape), 12);
    const float third = 1.0f / std::sqrt(3.0f);
    for (int32_t v = 0; v < 8; ++v) {
        const Record record = recordOf(shape, v);
        for (int axis = 0; axis < 3; ++axis) {
            const float expected = kCubeVertices[3 * v + axis] > 0.5f ? third : -third;
            EXPECT_NEAR(record.normal[axis], expected, 1e-6) << "vertex " << v << " axis " << axis;
        }
    }
    standin::freeShape(shape);
}

TEST_F(ShapeBuildTest, FlatQuadGetsPlanarTextureCoordinates) {
    // The quad spans 4 by 2 and the fifth vertex, on no face, lies at its centre. Texture
    // coordinates are the position within that extent: (4, 2) becomes (1, 1), and (2, 1) becomes
    // (0.5, 0.5).
    HostShape *shape = meshShape({0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0, 2, 1, 0}, {{0, 1, 2, 3}});
    const Record corner = recordOf(shape, 2);
    EXPECT_NEAR(corner.normal[2], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(corner.uv[0], 1.0f);
    EXPECT_FLOAT_EQ(corner.uv[1], 1.0f);
    const Record loose = recordOf(shape, 4);
    EXPECT_FLOAT_EQ(loose.uv[0], 0.5f);
    EXPECT_FLOAT_EQ(loose.uv[1], 0.5f);
    EXPECT_EQ(loose.normal[0], 0.0f) << "a vertex on no face has no normal";
    EXPECT_EQ(loose.normal[2], 0.0f);
    standin::freeShape(shape);
}

// A record block shorter than the vertices fills the records it has; the
// faces that name later vertices still count for the normals of the rest.
TEST_F(ShapeBuildTest, ShortRecordBlockFillsOnlyItsRecords) {
    HostShape *shape = meshShape(kCubeVertices, kCubeFaces);
    // Taken before the block is replaced, as the value to compare with.
    const Record full = recordOf(shape, 1);
    Free(shape->vertexRecords);
    // Room for two records while vertexCount stays 8. No field of the shape tells of the change,
    // so Project_GEN3D has to go by the size of the block itself. Vertex 1 is the last with a
    // record, and its three faces name vertices beyond it. The new block belongs to the shape and
    // goes with freeShape.
    shape->vertexRecords = Alloc(2, 20);
    Project_GEN3D(shape);
    const Record shortened = recordOf(shape, 1);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(shortened.normal[axis], full.normal[axis]) << "axis " << axis;
    standin::freeShape(shape);
}

// With vertices but no record block the call must not make one. Null shapes are accepted by both
// building calls.
TEST_F(ShapeBuildTest, ProjectWithoutRecordsDoesNothing) {
    HostShape *shape = Init_GEN3D(8192, 0);
    shape->vertexCount = 3;
    shape->vertices = static_cast<float *>(Alloc(3, 12));
    Project_GEN3D(shape);
    EXPECT_EQ(shape->vertexRecords, nullptr);
    Project_GEN3D(nullptr);
    Cree_aretes_forme(nullptr);
    standin::freeShape(shape);
}

// Setting and clearing the patch bit must leave the mesh bit alone. Smoothing adds its own bit to
// the status and takes its value, 45, from shapeParam1, which therefore has to be set before the
// call.
TEST_F(ShapeBuildTest, StatusBitsAndSmoothing) {
    HostShape *shape = Init_GEN3D(8192, 0);
    dataSetGEN3DStatus(shape, HOST_STATUS_PATCH, 1);
    EXPECT_EQ(shape->status, HOST_STATUS_MESH | HOST_STATUS_PATCH);
    dataSetGEN3DStatus(shape, HOST_STATUS_PATCH, 0);
    EXPECT_EQ(shape->status, HOST_STATUS_MESH);
    shape->shapeParam1 = 45;
    _TRUN_initSmoothedShape(shape);
    EXPECT_EQ(shape->status, HOST_STATUS_MESH | HOST_STATUS_SMOOTHED);
    EXPECT_EQ(shape->smoothing.flags, HOST_SMOOTHING_HAS_VALUE);
    EXPECT_EQ(shape->smoothing.value, 45);
    standin::freeShape(shape);
}

// The private part a shape gets on first use may not fit under the memory
// limit: the building calls then leave the shape without edges or a
// prepared patch, count the unmet request, and let nothing escape.
TEST_F(ShapeBuildTest, NoRoomForThePrivatePartLeavesTheShapeAsItWas) {
    HostShape *shape = Init_GEN3D(8192, 0);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->host, nullptr) << "an empty shape has no private part yet";
    // Allocated before the limit is set; without records Project_GEN3D would have nothing to do
    // and might never ask for the private part.
    shape->vertexRecords = Alloc(1, 20);
    const long failures = standin::allocationFailures();
    // Setting the limit to what is already in use leaves no room for a further block.
    standin::setMemoryLimit(standin::liveBytes());
    Cree_aretes_forme(shape);
    Project_GEN3D(shape);
    CreatePatchTopo(shape);
    standin::setMemoryLimit(0);
    EXPECT_EQ(shape->host, nullptr);
    EXPECT_EQ(standin::edgeCount(shape), 0);
    // One unmet request for each of the three building calls: a failure is not remembered, so the
    // next call tries again.
    EXPECT_EQ(standin::allocationFailures(), failures + 3);
    standin::freeShape(shape);
}

// The flat form of setMesh: the same face list as the per-face form; ends
// out of order, or not ending at the last index, leave the shape as it was.
TEST_F(ShapeBuildTest, FlatMeshGivesThePackedFaceListAndRefusesEndsThatDoNotFit) {
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    HostShape *perFace = Init_GEN3D(8192, 0);
    HostShape *flat = Init_GEN3D(8192, 0);
    standin::setMesh(perFace, square, {{0, 1, 2}, {}, {0, 2, 3}});
    // The ends are running totals: 3, 3, 6 mean indices 0 to 2, an empty face, and indices 3 to 5,
    // matching the three faces above.
    standin::setMesh(flat, square, std::vector<uint32_t>{3, 3, 6}, {0, 1, 2, 0, 2, 3});
    // The lengths must agree before the bytes are compared, or memcmp could read past the shorter
    // list.
    ASSERT_EQ(flat->faceListLength, perFace->faceListLength);
    EXPECT_EQ(std::memcmp(flat->faceList, perFace->faceList, 4 * std::size_t(flat->faceListLength)),
              0);
    EXPECT_EQ(standin::edges(flat), standin::edges(perFace));

    // With six indices, 3, 2, 6 steps backwards, 3, 5 leaves the last index unused, and 3, 7
    // reaches beyond it.
    for (const std::vector<uint32_t> &ends :
         {std::vector<uint32_t>{3, 2, 6}, std::vector<uint32_t>{3, 5},
          std::vector<uint32_t>{3, 7}}) {
        // A fresh shape for each case, so a null face list and a zero count show that nothing was
        // stored.
        HostShape *shape = Init_GEN3D(8192, 0);
        standin::setMesh(shape, square, ends, {0, 1, 2, 0, 2, 3});
        EXPECT_EQ(shape->faceList, nullptr) << ends[1];
        EXPECT_EQ(shape->faceCount, 0);
        standin::freeShape(shape);
    }
    standin::freeShape(perFace);
    standin::freeShape(flat);
}
