// The flat face list of the scene records: faces of every corner count
// read back in order, and carried into the host's face list and back word
// for word.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/standin.h"
#include "scene_data.h"
#include "scene_host.h"

namespace filterhost {
namespace {

const std::vector<std::vector<int32_t>> kFaces = {{}, {0}, {0, 1}, {0, 1, 2}, {3, 2, 1, 0}, {}};

FaceList listOf(const std::vector<std::vector<int32_t>> &faces) {
    FaceList list;
    for (const auto &face : faces) list.add(FaceList::Face(face.data(), face.size()));
    return list;
}

std::vector<std::vector<int32_t>> facesOf(const FaceList &list) {
    std::vector<std::vector<int32_t>> faces;
    for (FaceList::Face face : list) faces.emplace_back(face.begin(), face.end());
    return faces;
}

TEST(FaceList, FacesOfEveryCornerCountReadBackInOrder) {
    const FaceList list = listOf(kFaces);
    EXPECT_EQ(list.size(), kFaces.size());
    EXPECT_EQ(list.corners(), 10u);
    EXPECT_EQ(facesOf(list), kFaces);
    EXPECT_EQ(list[4].size(), 4u);
    EXPECT_EQ(list[4][0], 3);
    EXPECT_TRUE(list[0].empty());
    EXPECT_TRUE(list[5].empty());

    // A corner at a time gives the same list.
    FaceList built;
    for (const auto &face : kFaces) {
        for (int32_t index : face) built.addCorner(index);
        built.endFace();
    }
    EXPECT_EQ(built, list);
    EXPECT_TRUE(FaceList().empty());
    EXPECT_EQ(FaceList().begin(), FaceList().end());
}

class FaceListHost : public ::testing::Test {
   protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }
};

// The host's face list holds each face's corner count, then its indices;
// the capture takes back exactly the faces built.
TEST_F(FaceListHost, HostFaceListHoldsTheFacesWordForWordAndCapturesBack) {
    SceneData scene;
    ShapeData shape;
    shape.name = "mesh";
    shape.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    shape.faces = listOf(kFaces);
    scene.shapes.push_back(shape);
    buildHostScene(scene);

    const HostShape *host = standin::topLevel().at(0);
    ASSERT_EQ(host->faceCount, 6);
    const std::vector<int32_t> words(host->faceList, host->faceList + host->faceListLength);
    EXPECT_EQ(words, (std::vector<int32_t>{0, 1, 0, 2, 0, 1, 3, 0, 1, 2, 4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(captureHostScene().shapes.at(0).faces, shape.faces);
    // Counted only (for a description), the arrays are not copied.
    const ShapeData counted = captureShape(*host, 1, CaptureArrays::CountsOnly);
    EXPECT_TRUE(counted.vertices.empty());
    EXPECT_TRUE(counted.faces.empty());
    EXPECT_EQ(counted.meshCounts, (std::array<size_t, 2>{4, 6}));
}

// A face whose corner count runs past the list ends the capture there: the
// faces before it are kept.
TEST_F(FaceListHost, CaptureStopsAtAFaceRunningPastTheList) {
    HostShape *host = standin::newShape(HOST_STATUS_MESH, "cut");
    standin::setMesh(host, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {{0, 1, 2}, {2, 1, 0}});
    standin::appendTopLevel(host);
    host->faceList[4] = 9;  // the second face's count: past the 8 words
    EXPECT_EQ(facesOf(captureHostScene().shapes.at(0).faces),
              (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    EXPECT_EQ(captureShape(*host, 1, CaptureArrays::CountsOnly).meshCounts,
              (std::array<size_t, 2>{3, 1}));
    host->faceList[0] = -1;  // a negative count ends the walk at once
    EXPECT_EQ(captureShape(*host, 1, CaptureArrays::CountsOnly).meshCounts,
              (std::array<size_t, 2>{3, 0}));
    EXPECT_TRUE(captureHostScene().shapes.at(0).faces.empty());
}

}  // namespace
}  // namespace filterhost
