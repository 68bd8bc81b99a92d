// The host's building of a new mesh shape (edges, vertex records) against a
// straightforward reference built here, on one thread and on several: the
// same edges in the same order and the same records to the bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "host_fixture.h"

namespace {

struct MeshCase {
    const char *name;
    std::vector<float> vertices;    // 3 floats each
    std::vector<int32_t> faceList;  // packed as in the shape
    int32_t faceCount;
};

// The faces a walk takes: a negative corner count or a face running past
// the list ends it; a face naming a vertex outside the list is passed over.
template <typename Visit>
void referenceFaces(const MeshCase &c, Visit visit) {
    const auto words = static_cast<int32_t>(c.faceList.size());
    const auto vertices = static_cast<int32_t>(c.vertices.size() / 3);
    int32_t at = 0;
    for (int32_t face = 0; face < c.faceCount && at < words; ++face) {
        const int32_t n = c.faceList[at];
        if (n < 0 || n > words - at - 1) return;
        const int32_t *corners = c.faceList.data() + at + 1;
        at += n + 1;
        bool valid = true;
        for (int32_t k = 0; k < n; ++k) valid = valid && corners[k] >= 0 && corners[k] < vertices;
        if (valid) visit(corners, n);
    }
}

// Every edge once, by one sort of all the 64-bit keys.
std::vector<int32_t> referenceEdges(const MeshCase &c) {
    std::vector<uint64_t> keys;
    referenceFaces(c, [&](const int32_t *corners, int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            const auto a = static_cast<uint32_t>(corners[k]);
            const auto b = static_cast<uint32_t>(corners[(k + 1) % n]);
            if (a != b) keys.push_back(uint64_t(std::min(a, b)) << 32 | std::max(a, b));
        }
    });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<int32_t> edges;
    for (uint64_t key : keys) {
        edges.push_back(static_cast<int32_t>(key >> 32));
        edges.push_back(static_cast<int32_t>(key & 0xffffffffu));
    }
    return edges;
}

// Records as the host documents them: normals summed face by face
// (Newell's method, edge by edge from the first corner), made unit length;
// planar coordinates over the two axes of largest extent of the first
// `records` vertices.
std::vector<unsigned char> referenceRecords(const MeshCase &c, int32_t records) {
    const auto vertices = static_cast<int32_t>(c.vertices.size() / 3);
    const float *p = c.vertices.data();
    std::vector<float> sums(3 * static_cast<std::size_t>(vertices), 0.0f);
    referenceFaces(c, [&](const int32_t *corners, int32_t n) {
        float normal[3] = {0, 0, 0};
        for (int32_t k = 0; k < n; ++k) {
            const float *a = p + 3 * corners[k], *b = p + 3 * corners[(k + 1) % n];
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        for (int32_t k = 0; k < n; ++k)
            for (int axis = 0; axis < 3; ++axis) sums[3 * corners[k] + axis] += normal[axis];
    });
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    if (records > 0)
        for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = p[axis];
    for (int32_t i = 1; i < records; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[3 * i + axis]);
            high[axis] = std::max(high[axis], p[3 * i + axis]);
        }
    float extent[3];
    for (int axis = 0; axis < 3; ++axis) extent[axis] = high[axis] - low[axis];
    int smallest = 2;
    if (extent[0] < extent[smallest]) smallest = 0;
    if (extent[1] < extent[smallest]) smallest = 1;
    const int first = smallest == 0 ? 1 : 0, second = smallest == 2 ? 1 : 2;
    auto planar = [&](int axis, float value) {
        return extent[axis] > 0.0f ? (value - low[axis]) / extent[axis] : 0.0f;
    };
    std::vector<unsigned char> bytes(20 * static_cast<std::size_t>(records));
    for (int32_t i = 0; i < records; ++i) {
        float n[3] = {sums[3 * i], sums[3 * i + 1], sums[3 * i + 2]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f)
            for (float &value : n) value /= length;
        const float record[5] = {n[0], n[1], n[2], planar(first, p[3 * i + first]),
                                 planar(second, p[3 * i + second])};
        std::memcpy(bytes.data() + 20 * i, record, 20);
    }
    return bytes;
}

// A shape holding the case in host blocks, as an import leaves it before
// the host builds it.
HostShape *shapeOf(const MeshCase &c) {
    HostShape *shape = Init_GEN3D(8192, 0);
    shape->vertexCount = static_cast<int32_t>(c.vertices.size() / 3);
    shape->faceCount = c.faceCount;
    shape->faceListLength = static_cast<int32_t>(c.faceList.size());
    shape->vertices = static_cast<float *>(Alloc(shape->vertexCount, 12));
    shape->faceList = static_cast<int32_t *>(Alloc(shape->faceListLength, 4));
    if (!c.vertices.empty()) std::memcpy(shape->vertices, c.vertices.data(), 4 * c.vertices.size());
    if (!c.faceList.empty()) std::memcpy(shape->faceList, c.faceList.data(), 4 * c.faceList.size());
    return shape;
}

std::vector<unsigned char> recordsOf(const HostShape *shape, int32_t records) {
    const auto *bytes = static_cast<const unsigned char *>(shape->vertexRecords);
    return std::vector<unsigned char>(bytes, bytes + 20 * static_cast<std::size_t>(records));
}

// True when two runs of records hold the same values: the same bits, or a
// NaN in both places (arithmetic keeps that a value is NaN, but which NaN
// comes out of an operation on two of them depends on the order the
// compiler puts its operands in).
bool sameRecords(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t at = 0; at + 4 <= a.size(); at += 4) {
        float x, y;
        std::memcpy(&x, a.data() + at, 4);
        std::memcpy(&y, b.data() + at, 4);
        if (std::memcmp(&x, &y, 4) != 0 && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

std::vector<float> randomVertices(std::mt19937 &random, int32_t count) {
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::vector<float> vertices(3 * static_cast<std::size_t>(count));
    for (float &value : vertices) value = coordinate(random);
    return vertices;
}

// Faces of 0 to 7 corners over random vertices (repeats and out-of-order
// indices included), a few of them naming vertices that do not exist.
MeshCase randomMesh(const char *name, uint32_t seed, int32_t vertices, int32_t faces,
                    bool badIndices) {
    std::mt19937 random(seed);
    MeshCase c{name, randomVertices(random, vertices), {}, faces};
    std::uniform_int_distribution<int32_t> corners(0, 7), index(0, vertices - 1), odds(0, 99);
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t n = corners(random);
        c.faceList.push_back(n);
        for (int32_t k = 0; k < n; ++k)
            c.faceList.push_back(badIndices && odds(random) == 0 ? vertices + index(random)
                                                                 : index(random));
    }
    return c;
}

// A grid of triangles, every inner edge shared by two faces, with its
// vertices numbered in a shuffled order.
MeshCase shuffledGrid(const char *name, int32_t side) {
    std::mt19937 random(side);
    const int32_t across = side + 1, count = across * across;
    std::vector<int32_t> number(count);
    for (int32_t i = 0; i < count; ++i) number[i] = i;
    std::shuffle(number.begin(), number.end(), random);
    MeshCase c{name, std::vector<float>(3 * static_cast<std::size_t>(count)), {}, 2 * side * side};
    for (int32_t j = 0; j < across; ++j)
        for (int32_t i = 0; i < across; ++i) {
            float *p = c.vertices.data() + 3 * number[j * across + i];
            p[0] = float(i);
            p[1] = float(j);
            p[2] = 0.1f * std::sin(float(i + j));
        }
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const int32_t a = number[j * across + i], b = number[j * across + i + 1],
                          d = number[(j + 1) * across + i], e = number[(j + 1) * across + i + 1];
            for (int32_t word : {3, a, b, e, 3, a, e, d}) c.faceList.push_back(word);
        }
    return c;
}

// The faces of a mesh given again and again: most edges met many times.
MeshCase repeated(const char *name, MeshCase c, int times) {
    c.name = name;
    const std::vector<int32_t> once = c.faceList;
    for (int i = 1; i < times; ++i) c.faceList.insert(c.faceList.end(), once.begin(), once.end());
    c.faceCount *= times;
    return c;
}

// Low vertices whose few edges are met many times, then high vertices with
// many edges met once: on three threads the last thread's pairs reach the
// place of the middle thread's edges before these are read.
MeshCase crowdedThenSparse(const char *name) {
    std::mt19937 random(11);
    MeshCase c{name, randomVertices(random, 3000), {}, 0};
    for (int times = 0; times < 5; ++times)
        for (int32_t i = 0; i < 1000; ++i)
            for (int32_t word : {3, i, i + 1, i + 2}) c.faceList.push_back(word);
    for (int32_t i = 1000; i < 2000; ++i)
        for (int32_t word : {3, i, i + 1, i + 2}) c.faceList.push_back(word);
    std::uniform_int_distribution<int32_t> high(2000, 2999);
    for (int32_t f = 0; f < 2500; ++f)
        for (int32_t word : {3, high(random), high(random), high(random)})
            c.faceList.push_back(word);
    c.faceCount = 5000 + 1000 + 2500;
    return c;
}

// A grid of triangles changed at two thirds of its face list: `word`
// written over the corner count there, or only the faces before it counted.
MeshCase gridChangedAtTwoThirds(const char *name, int32_t word, bool countOnlyBefore,
                                int32_t corner = 0) {
    MeshCase c = shuffledGrid(name, 60);
    const int32_t face = c.faceCount * 2 / 3;
    if (countOnlyBefore)
        c.faceCount = face;
    else
        c.faceList[4 * static_cast<std::size_t>(face) + corner] = word;
    return c;
}

// Triangles around vertex 0, each given twice and in a shuffled order:
// the bucket of vertex 0 fills well past the size kept sorted as it fills,
// with repeats on both sides of that size.
MeshCase crowdedFan(const char *name, int32_t spokes) {
    std::mt19937 random(static_cast<uint32_t>(spokes));
    MeshCase c{name, randomVertices(random, spokes + 1), {}, 0};
    std::vector<int32_t> order;
    for (int32_t i = 1; i <= spokes; ++i) order.insert(order.end(), {i, i});
    std::shuffle(order.begin(), order.end(), random);
    for (int32_t i : order)
        for (int32_t word : {3, 0, spokes + 1 - i, i % spokes + 1}) c.faceList.push_back(word);
    c.faceCount = static_cast<int32_t>(order.size());
    return c;
}

std::vector<MeshCase> meshCases() {
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, 1};
    return {
        {"empty", {}, {}, 0},
        {"vertices_without_faces", square, {}, 0},
        {"triangle", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 2}, 1},
        {"every_corner_count",
         square,
         {0, 1, 4, 2, 3, 1, 3, 2, 1, 0, 4, 0, 1, 2, 3, 5, 4, 3, 2, 1, 0},
         6},
        {"repeated_edges_and_faces",
         square,
         {3, 0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 4, 0, 0, 1, 1},
         4},
        {"out_of_order_indices", square, {4, 4, 2, 0, 3, 3, 1, 4, 3}, 2},
        {"index_out_of_range_skipped", square, {3, 0, 1, 9, 3, 0, -1, 2, 3, 2, 3, 4}, 3},
        {"negative_corner_count_ends", square, {3, 0, 1, 2, -1, 3, 2, 3, 4}, 3},
        {"face_past_the_list_ends", square, {3, 0, 1, 2, 9, 2, 3}, 2},
        {"negative_face_count", square, {3, 0, 1, 2}, -1},
        {"face_count_below_the_list", square, {3, 0, 1, 2, 3, 2, 3, 4}, 1},
        {"flat_and_degenerate", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 1, 2, 3, 0, 0, 0}, 2},
        {"non_finite_coordinates",
         {0, 0, 0, INFINITY, 0, 0, 1, 1, 0, 0, NAN, 0, 2, 2, -INFINITY, 3, 3, 3},
         {3, 0, 1, 2, 3, 0, 2, 3, 3, 2, 4, 5, 3, 0, 4, 5},
         4},
        crowdedFan("fan_of_forty_spokes_each_met_four_times", 40),
        crowdedFan("fan_of_seventeen_spokes", 17),
        randomMesh("random_small", 1, 40, 60, false),
        randomMesh("random_bad_indices", 2, 500, 3000, true),
        randomMesh("random_large", 3, 20000, 40000, false),
        shuffledGrid("shuffled_grid", 120),
        repeated("grid_faces_five_times", shuffledGrid("", 30), 5),
        crowdedThenSparse("crowded_then_sparse"),
        gridChangedAtTwoThirds("grid_ending_at_a_negative_count", -1, false),
        gridChangedAtTwoThirds("grid_ending_at_a_face_past_the_list", 1 << 30, false),
        gridChangedAtTwoThirds("grid_with_a_lone_count_word", 0, false),
        gridChangedAtTwoThirds("grid_counting_two_thirds_of_its_faces", 0, true),
        gridChangedAtTwoThirds("grid_with_an_index_out_of_range", 61 * 61 + 7, false, 2),
    };
}

struct BuildRoute {
    const char *name;
    int threads;
};

void PrintTo(const MeshCase &c, std::ostream *out) { *out << c.name; }
void PrintTo(const BuildRoute &route, std::ostream *out) { *out << route.name; }

class MeshBuildTest : public HostTest,
                      public ::testing::WithParamInterface<std::tuple<MeshCase, BuildRoute>> {
   protected:
    void SetUp() override {
        HostTest::SetUp();
        // Several threads for every mesh, however small, or one for all.
        const BuildRoute &route = std::get<1>(GetParam());
        standin::setBuildThreads(route.threads, route.threads > 1 ? 0 : INT64_MAX);
    }
};

// The import's order: edges asked for, then the vertex records.
TEST_P(MeshBuildTest, ImportBuildMatchesTheReference) {
    const MeshCase &c = std::get<0>(GetParam());
    HostShape *shape = shapeOf(c);
    Cree_aretes_forme(shape);
    shape->vertexRecords = Alloc(shape->vertexCount, 20);
    Project_GEN3D(shape);
    EXPECT_EQ(standin::edges(shape), referenceEdges(c));
    EXPECT_EQ(standin::edgeCount(shape), static_cast<int32_t>(referenceEdges(c).size() / 2));
    EXPECT_TRUE(
        sameRecords(recordsOf(shape, shape->vertexCount), referenceRecords(c, shape->vertexCount)))
        << "vertex records differ";
    standin::freeShape(shape);
}

// Edges asked for and read before any records; records built again on
// their own, also into a block shorter than the vertices.
TEST_P(MeshBuildTest, EdgesAloneAndRecordsAloneMatchTheReference) {
    const MeshCase &c = std::get<0>(GetParam());
    HostShape *shape = shapeOf(c);
    Cree_aretes_forme(shape);
    EXPECT_EQ(standin::edges(shape), referenceEdges(c));
    const int32_t shortBlock = shape->vertexCount / 2;
    shape->vertexRecords = Alloc(shortBlock, 20);
    Project_GEN3D(shape);
    EXPECT_TRUE(sameRecords(recordsOf(shape, shortBlock), referenceRecords(c, shortBlock)))
        << "records of a short block differ";
    EXPECT_EQ(standin::edges(shape), referenceEdges(c)) << "records alone leave the edges";
    standin::freeShape(shape);
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshBuildTest,
                         ::testing::Combine(::testing::ValuesIn(meshCases()),
                                            ::testing::Values(BuildRoute{"one_thread", 1},
                                                              BuildRoute{"three_threads", 3},
                                                              BuildRoute{"eight_threads", 8})),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
