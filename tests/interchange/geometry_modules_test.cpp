// The modules that make what a mesh leaves with through the Assimp writer:
// the triangles of a polygon, the texture coordinates of each projection,
// the normals from the host's smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mesh_normals.h"
#include "polygon_triangulation.h"
#include "scene_data.h"
#include "texture_projection.h"

namespace {

using filterhost::PolygonMesh;
using filterhost::Vector3;
using filterhost::operator-;

// A mesh of the faces given over the positions given (kept alive beside it).
struct Mesh {
    std::vector<float> positions;
    PolygonMesh mesh;
    Mesh(std::vector<std::array<float, 3>> points, std::vector<std::vector<int32_t>> faces) {
        for (const auto &p : points) positions.insert(positions.end(), p.begin(), p.end());
        mesh.positions = positions.data();
        mesh.vertexCount = int32_t(points.size());
        for (const auto &face : faces) {
            mesh.corners.insert(mesh.corners.end(), face.begin(), face.end());
            mesh.faceStart.push_back(mesh.corners.size());
        }
    }
};

struct Triangulated {
    double area = 0;
    int triangles = 0;
    int againstNormal = 0;  // triangles facing away from the expected side
    int withoutArea = 0;
};

Triangulated triangulate(const Mesh &m, const Vector3 &side) {
    std::vector<uint32_t> triangles;
    filterhost::triangulateFace(m.mesh, 0, triangles);
    Triangulated out;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vector3 a = m.mesh.position(m.mesh.corners[triangles[t]]);
        const Vector3 b = m.mesh.position(m.mesh.corners[triangles[t + 1]]);
        const Vector3 c = m.mesh.position(m.mesh.corners[triangles[t + 2]]);
        const Vector3 n = filterhost::cross(b - a, c - a);
        const double area = std::sqrt(filterhost::dot(n, n)) / 2;
        out.area += area;
        ++out.triangles;
        out.withoutArea += !(area > 1e-12);
        out.againstNormal += !(filterhost::dot(n, side) > 0);
    }
    return out;
}

TEST(Triangulation, ConcavePolygonsKeepTheirAreaAndWinding) {
    struct Case {
        const char *name;
        std::vector<std::array<float, 3>> points;
        double area;
        Vector3 side;
        int triangles;
    };
    const std::vector<Case> cases = {
        {"L hexagon",
         {{2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}},
         3,
         {0, 0, 1},
         4},
        {"L hexagon clockwise",
         {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}},
         3,
         {0, 0, -1},
         4},
        // A 4 x 4 square with a 2 x 2 hole, joined to it by a bridge edge
        // walked both ways (as OBJ writers give a ring).
        {"ring with a hole",
         {{0, 0, 0},
          {4, 0, 0},
          {4, 4, 0},
          {0, 4, 0},
          {0, 0, 0},
          {1, 1, 0},
          {1, 3, 0},
          {3, 3, 0},
          {3, 1, 0},
          {1, 1, 0}},
         12,
         {0, 0, 1},
         8},
        {"star in the y-z plane",
         {{0, 0, 0}, {0, 2, 1}, {0, 4, 0}, {0, 3, 2}, {0, 4, 4}, {0, 2, 3}, {0, 0, 4}, {0, 1, 2}},
         8,
         {1, 0, 0},
         6},
        {"repeated corner",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         1,
         {0, 0, 1},
         2},
        {"collinear corners",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
         2,
         {0, 0, 1},
         3},
        {"far from the origin",
         {{1e6f + 2, 1e6f, 5},
          {1e6f + 2, 1e6f + 1, 5},
          {1e6f + 1, 1e6f + 1, 5},
          {1e6f + 1, 1e6f + 2, 5},
          {1e6f, 1e6f + 2, 5},
          {1e6f, 1e6f, 5}},
         3,
         {0, 0, 1},
         4},
    };
    for (const Case &c : cases) {
        std::vector<int32_t> face(c.points.size());
        for (size_t i = 0; i < face.size(); ++i) face[i] = int32_t(i);
        const Triangulated t = triangulate(Mesh(c.points, {face}), c.side);
        EXPECT_NEAR(t.area, c.area, 1e-6 * c.area) << c.name;
        EXPECT_EQ(t.triangles, c.triangles) << c.name;
        EXPECT_EQ(t.againstNormal, 0) << c.name;
        EXPECT_EQ(t.withoutArea, 0) << c.name;
    }
}

TEST(Triangulation, PolygonsWithoutAreaGiveNoTriangles) {
    for (const auto &points : std::vector<std::vector<std::array<float, 3>>>{
             {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
             {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1}},
             {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}},
             {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}}) {
        std::vector<int32_t> face(points.size());
        for (size_t i = 0; i < face.size(); ++i) face[i] = int32_t(i);
        EXPECT_EQ(triangulate(Mesh(points, {face}), {0, 0, 1}).triangles, 0);
    }
}

// A bent quad (one corner lifted) is cut in its best-fit plane: both
// triangles face the side of its mean normal, covering its outline.
TEST(Triangulation, NonPlanarPolygonsInTheirBestFitPlane) {
    const Triangulated t = triangulate(
        Mesh({{0, 0, 0}, {2, 0, 0}, {2, 2, 0.5f}, {0, 2, 0}}, {{0, 1, 2, 3}}), {0, 0, 1});
    EXPECT_EQ(t.triangles, 2);
    EXPECT_EQ(t.againstNormal, 0);
    EXPECT_GT(t.area, 4.0);
    EXPECT_LT(t.area, 4.2);
}

filterhost::TextureFrame frame(int32_t projection) {
    filterhost::TextureFrame f;
    f.projection = projection;
    return f;
}

// One face per point (a point with two neighbours making a triangle that
// nothing else shares), so each corner shows its own vertex's coordinates.
std::array<float, 2> projected(const filterhost::TextureFrame &f,
                               std::vector<std::array<float, 3>> points, size_t which) {
    std::vector<int32_t> face(points.size());
    for (size_t i = 0; i < face.size(); ++i) face[i] = int32_t(i);
    Mesh m(points, {face});
    return filterhost::projectCorners(f, m.mesh)[which];
}

TEST(Projection, PointsOfKnownCoordinates) {
    struct Case {
        const char *name;
        filterhost::TextureFrame frame;
        std::vector<std::array<float, 3>> points;  // a face; the last corner is checked
        std::array<float, 2> expected;
    };
    filterhost::TextureFrame floor = frame(filterhost::kPlanar);
    floor.axisV = {0, 0, -1};
    floor.axisW = {0, 1, 0};
    floor.repeat = {2, 2};
    filterhost::TextureFrame transformed = frame(filterhost::kPlanar);
    transformed.scale = {2, 3};
    transformed.offset = {0.25, 0.5};
    filterhost::TextureFrame rotated = frame(filterhost::kPlanar);
    rotated.rotation = 90;
    filterhost::TextureFrame moved = frame(filterhost::kCylindrical);
    moved.origin = {10, 0, 0};
    filterhost::TextureFrame unknown = frame(77);
    const std::vector<Case> cases = {
        // Planar: over the shape's extent along u and v.
        {"planar", frame(1), {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {1, 0, 5}}, {0.75f, 0.5f}},
        {"planar along a floor's axes",
         floor,
         {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}},
         {0, 0}},
        {"planar along a floor's axes, far corner",
         floor,
         {{-2, 0, 2}, {2, 0, 2}, {-2, 0, -2}, {2, 0, -2}},
         {2, 2}},
        {"scale and offset",
         transformed,
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {1, 2, 0}},
         {0.25f * 2 + 0.25f, 0.5f * 3 + 0.5f}},
        {"rotation by 90 degrees", rotated, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 0, 0}}, {0, 1}},
        {"unknown numbers are planar",
         unknown,
         {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {1, 0, 5}},
         {0.75f, 0.5f}},
        // Cylindrical: the angle around w from -x (0) through -y, +x (0.5),
        // +y; the height over the extent along w.
        {"cylindrical at +x", frame(2), {{0, 1, 0}, {-1, 0, 4}, {1, 0, 1}}, {0.5f, 0.25f}},
        {"cylindrical at +y", frame(2), {{1, 0, 0}, {0, -1, 4}, {0, 1, 2}}, {0.75f, 0.5f}},
        {"cylindrical at -y", frame(2), {{1, 0, 0}, {0, 1, 4}, {0, -1, 4}}, {0.25f, 1}},
        {"cylindrical around a moved origin",
         moved,
         {{11, 0, 0}, {11, 0, 4}, {10, -1, 4}},
         {0.25f, 1}},
        // Spherical: the same angle; latitude from the -w pole (0) to +w (1).
        {"spherical on the equator", frame(3), {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}}, {0.5f, 0.5f}},
        {"spherical at 45 degrees up",
         frame(3),
         {{1, 0, 0}, {0, -1, 0}, {0, 1, 1}},
         {0.75f, 0.75f}},
        // Box: the plane of the face's dominant axis.
        {"box, face across w",
         frame(4),
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0.5f, 1.5f, 0}},
         {0.25f, 0.75f}},
        {"box, face across u",
         frame(4),
         {{1, 0, 0}, {1, 2, 0}, {1, 2, 4}, {1, 0.5f, 1}},
         {0.25f, 0.25f}},
        {"box, face across v",
         frame(4),
         {{0, 1, 0}, {0, 1, 2}, {4, 1, 2}, {1, 1, 0.5f}},
         {0.25f, 0.25f}},
    };
    for (const Case &c : cases) {
        const auto uv = projected(c.frame, c.points, c.points.size() - 1);
        EXPECT_NEAR(uv[0], c.expected[0], 1e-5) << c.name;
        EXPECT_NEAR(uv[1], c.expected[1], 1e-5) << c.name;
    }
}

// A face across the seam (-x) gets coordinates that run on past it rather
// than back across the whole texture; the vertices on the seam get one
// value on each side of it.
TEST(Projection, SeamsSplitRatherThanSmear) {
    std::vector<std::array<float, 3>> ring;
    const int sides = 8;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.5) / sides;
        ring.push_back({float(std::cos(a)), float(std::sin(a)), 0});
        ring.push_back({float(std::cos(a)), float(std::sin(a)), 1});
    }
    std::vector<std::vector<int32_t>> faces;
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        faces.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    }
    Mesh m(ring, faces);
    for (int32_t projection : {2, 3}) {
        const auto uv = filterhost::projectCorners(frame(projection), m.mesh);
        for (size_t f = 0; f < m.mesh.faceCount(); ++f) {
            float low = 10, high = -10;
            for (size_t k = m.mesh.faceStart[f]; k < m.mesh.faceStart[f + 1]; ++k) {
                low = std::min(low, uv[k][0]);
                high = std::max(high, uv[k][0]);
            }
            EXPECT_NEAR(high - low, 1.0 / sides, 1e-5)
                << "face " << f << ", projection " << projection;
        }
    }
}

// A pole of the sphere takes the angle of the face's other corners.
TEST(Projection, PolesTakeTheirFacesAngle) {
    const auto uv = projected(frame(3), {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 2);
    EXPECT_NEAR(uv[0], (0.75f + 0.5f) / 2, 1e-5);
    EXPECT_NEAR(uv[1], 1.0f, 1e-5);
}

Mesh cube() {
    return Mesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

std::array<float, 3> faceNormal(const PolygonMesh &mesh, size_t face) {
    Vector3 n = filterhost::newellNormal(mesh, face);
    const double l = std::sqrt(filterhost::dot(n, n));
    return {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
}

TEST(Normals, SmoothedShapesSplitAtEdgesSharperThanTheirAngle) {
    Mesh m = cube();
    struct Case {
        bool smooth;
        double angle;
        bool faceNormals;  // else the mean of the three faces at each corner
    };
    for (const Case &c : {Case{false, 30, true}, Case{true, 30, true}, Case{true, 89, true},
                          Case{true, 91, false}}) {
        const auto normals = filterhost::cornerNormals(m.mesh, c.smooth, c.angle);
        ASSERT_EQ(normals.size(), m.mesh.corners.size());
        for (size_t f = 0; f < m.mesh.faceCount(); ++f)
            for (size_t k = m.mesh.faceStart[f]; k < m.mesh.faceStart[f + 1]; ++k) {
                const auto &n = normals[k];
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6);
                const Vector3 p = m.mesh.position(m.mesh.corners[k]);
                const std::array<float, 3> expected =
                    c.faceNormals ? faceNormal(m.mesh, f)
                                  : std::array<float, 3>{float((p[0] * 2 - 1) / std::sqrt(3)),
                                                         float((p[1] * 2 - 1) / std::sqrt(3)),
                                                         float((p[2] * 2 - 1) / std::sqrt(3))};
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(n[i], expected[i], 1e-6)
                        << "angle " << c.angle << " face " << f << " corner " << k;
            }
    }
}

// Faces without area get a unit normal all the same: their vertices'
// other faces', else +z.
TEST(Normals, FacesWithoutAreaStillGetUnitNormals) {
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}},
           {{0, 1, 2}, {0, 1, 3}, {4, 4, 4}});
    for (bool smooth : {false, true}) {
        const auto normals = filterhost::cornerNormals(m.mesh, smooth, 30);
        EXPECT_EQ(normals[3], (std::array<float, 3>{0, 0, 1})) << "from the face beside it";
        EXPECT_EQ(normals[8], (std::array<float, 3>{0, 0, 1})) << "nothing around it";
    }
}

// The most a mesh read from another format may hold: at the bounds it is
// taken, one over each is refused with the bound that was passed.  (A file
// that reaches them is hundreds of megabytes, so the reader's own check is
// this function.)
TEST(MeshCounts, RefusedOnlyPastTheirBounds) {
    using filterhost::kMaxMeshCorners;
    using filterhost::kMaxMeshElements;
    using filterhost::meshCountRefusal;
    EXPECT_EQ(meshCountRefusal(kMaxMeshElements, kMaxMeshElements, kMaxMeshCorners), "");
    // The 16M-triangle grid: 8M vertices, 16M faces, 48M corners.
    EXPECT_EQ(meshCountRefusal(int64_t{1} << 23, int64_t{1} << 24, 3 * (int64_t{1} << 24)), "");
    const std::string elements = "has more than 67108864 vertices or faces";
    const std::string corners = "has more than 268435456 face corners";
    EXPECT_EQ(meshCountRefusal(kMaxMeshElements + 1, 0, 0), elements);
    EXPECT_EQ(meshCountRefusal(0, kMaxMeshElements + 1, 0), elements);
    EXPECT_EQ(meshCountRefusal(0, 0, kMaxMeshCorners + 1), corners);
    // Every host array of a mesh at the bounds fits one host block.
    EXPECT_LT(kMaxMeshElements * 20, int64_t{1} << 31);
    EXPECT_LT((kMaxMeshElements + kMaxMeshCorners) * 4, int64_t{1} << 31);
}

}  // namespace
