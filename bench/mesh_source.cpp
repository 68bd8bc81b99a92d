// mesh_source.cpp -- generated grid meshes and their host shapes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench_support.h"
#include "host/zureru.h"

namespace bench {

namespace {

// Cells along the two sides: rows = half the columns, so the grid stays
// in the same proportions at every size.
void gridSides(int64_t triangles, int32_t *columns, int32_t *rows) {
    // A cell is two triangles and the columns are twice the rows, so cells = 2 * side * side.
    // 1,000,000 triangles give 500,000 cells, side 500 and 1000 columns.
    const int64_t cells = triangles / 2;
    const auto side = int32_t(std::llround(std::sqrt(double(cells) / 2.0)));
    *rows = side;
    *columns = int32_t(cells / side);
    // Rounding and the integer division can lose cells, so the product must give the count back:
    // 1000 triangles give side 16 and 31 columns, which make only 992, and throw.
    if (int64_t(*rows) * *columns * 2 != triangles)
        throw std::invalid_argument("grid size must be 2 * n * 2n triangles");
}

template <typename T>
T *hostCopy(const std::vector<T> &values) {
    // The block comes from the host's Alloc because its pointer ends up in a HostShape. The
    // element count has to fit an int32_t, and T must be copyable byte by byte.
    auto *block = static_cast<T *>(Alloc(int32_t(values.size()), int32_t(sizeof(T))));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, values.data(), values.size() * sizeof(T));
    return block;
}

}  // namespace

// Vertices lie row by row, so vertex (i, j) has index j * across + i; the faces rely on that
// order. x runs from -1 to 1, y from -0.5 to 0.5.
GridMesh makeGrid(int64_t triangles) {
    GridMesh grid;
    gridSides(triangles, &grid.columns, &grid.rows);
    const int32_t across = grid.columns + 1, down = grid.rows + 1;
    grid.vertices.reserve(size_t(across) * down * 3);
    for (int32_t j = 0; j < down; ++j) {
        for (int32_t i = 0; i < across; ++i) {
            const float x = float(i) / float(grid.columns) * 2.0f - 1.0f;
            const float y = float(j) / float(grid.rows) - 0.5f;
            grid.vertices.push_back(x);
            grid.vertices.push_back(y);
            grid.vertices.push_back(0.05f * std::sin(9.0f * x) * std::cos(7.0f * y));
        }
    }
    grid.faceList.reserve(size_t(grid.faceCount()) * 4);
    for (int32_t j = 0; j < grid.rows; ++j) {
        for (int32_t i = 0; i < grid.columns; ++i) {
            // With 2 columns and 1 row, across is 3, and the cell at i = 1 has the corners 1, 2, 4
            // and 5.
            const int32_t a = j * across + i, b = a + 1, c = a + across, d = c + 1;
            // Each face takes four words, its corner count and three indices. Both triangles share
            // the diagonal a-d and turn the same way.
            for (int32_t word : {3, a, b, d, 3, a, d, c}) grid.faceList.push_back(word);
        }
    }
    return grid;
}

HostShape *newGridShape(const GridMesh &grid) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH, "grid");
    shape->vertices = hostCopy(grid.vertices);
    shape->faceList = hostCopy(grid.faceList);
    shape->vertexCount = grid.vertexCount();
    shape->faceCount = grid.faceCount();
    shape->faceListLength = int32_t(grid.faceList.size());
    return shape;
}

// Binary little-endian PLY: float x, y, z per vertex; uchar count and int
// indices per face.
void writePly(const std::string &path, const GridMesh &grid) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    std::fprintf(file,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
                 "property float x\nproperty float y\nproperty float z\n"
                 "element face %d\nproperty list uchar int vertex_indices\nend_header\n",
                 grid.vertexCount(), grid.faceCount());
    std::fwrite(grid.vertices.data(), sizeof(float), grid.vertices.size(), file);
    std::vector<uint8_t> faces;
    faces.reserve(size_t(grid.faceCount()) * 13);
    // The step of four and the 13 reserved bytes hold only for triangles: one count byte, then
    // twelve bytes of indices in machine order.
    for (size_t at = 0; at < grid.faceList.size(); at += 4) {
        faces.push_back(3);
        const auto *indices = reinterpret_cast<const uint8_t *>(&grid.faceList[at + 1]);
        faces.insert(faces.end(), indices, indices + 12);
    }
    std::fwrite(faces.data(), 1, faces.size(), file);
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

uint64_t hostMeshBytes(int32_t vertexCount, int32_t faceListWords) {
    constexpr uint64_t kVertexRecordBytes = 20;
    return uint64_t(vertexCount) * (12 + kVertexRecordBytes) + uint64_t(faceListWords) * 4;
}

// The remainder below 1000 is dropped, so 1,500,400 also gives "1500k". filesFor builds file names
// from this label, so two sizes in use must not share one.
std::string sizeLabel(int64_t triangles) {
    if (triangles % 1'000'000 == 0) return std::to_string(triangles / 1'000'000) + "M";
    return std::to_string(triangles / 1000) + "k";
}

}  // namespace bench
