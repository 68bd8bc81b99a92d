// bench_support.h -- what the benchmarks share: generated meshes, the
// scratch directory, the loaded filters and the per-size test files.
//
// Test data is made by the program itself on first use and lives in a
// scratch directory that is removed at exit; nothing is read from the
// source tree.
#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/standin.h"

namespace bench {

// ---- meshes (mesh_source.cpp) ---------------------------------------------

// A subdivided, gently waved grid: columns x rows cells, two triangles each.
struct GridMesh {
    int32_t columns = 0, rows = 0;
    std::vector<float> vertices;    // 3 floats a vertex
    std::vector<int32_t> faceList;  // 3, a, b, c for each triangle
    int32_t vertexCount() const { return int32_t(vertices.size() / 3); }
    int32_t faceCount() const { return 2 * columns * rows; }
};

// The grid with exactly `triangles` triangles (an even count whose half is
// a product the sizes below divide into: 250k, 1M, 4M).
GridMesh makeGrid(int64_t triangles);

// Writes the grid as binary little-endian PLY (float x, y, z; uchar count
// and int indices per face); throws on a failed write.
void writePly(const std::string &path, const GridMesh &grid);

// A new host mesh shape holding a copy of the grid in host blocks, not yet
// in the scene.
HostShape *newGridShape(const GridMesh &grid);

// Bytes of the host's arrays for an imported mesh: vertices, face list and
// vertex records.
uint64_t hostMeshBytes(int32_t vertexCount, int32_t faceListWords);

// ---- scratch files (scratch_files.cpp) ------------------------------------

// A path inside the program's scratch directory (made on first use,
// removed with everything in it when the program ends).
std::string scratchPath(const std::string &name);
uint64_t fileSize(const std::string &path);
std::vector<uint8_t> readWholeFile(const std::string &path);
// One fopen, one bulk fwrite, fclose: the baseline of the exports.
bool writeAtOnce(const std::string &path, const std::vector<uint8_t> &bytes);
// Reads the file into memory as the import does: a block of `capacity`
// bytes, new for every run, filled by gzread in the import's 16000-byte
// steps.  Returns the seconds it took.
double timedGzread(const std::string &path, size_t capacity);
// Writes `bytes` to a gzip file at `path` (default compression level).
void writeGzipFile(const std::string &path, const std::vector<uint8_t> &bytes);

// ---- filters and per-size data (scratch_files.cpp) ------------------------

standin::Filter &vorFilter();
standin::Filter &c4dFilter();

// Exports the scene (whatever it holds) through a filter's "save".
void saveScene(standin::Filter &filter, const std::string &path);
// Imports a file through a filter's "open".
void openFile(standin::Filter &filter, const std::string &path);

// The files of one mesh size, made on first use: the VOR file as the
// filter writes it, its gzip copy and the binary PLY copy of the mesh
// (the copies up to kLargeMesh; above, their names are empty).
struct SizeFiles {
    int64_t triangles = 0;
    std::string vorPlain, vorGzip, ply;
};
const SizeFiles &filesFor(int64_t triangles);
// The generated grid of a size (kept once made).
const GridMesh &gridFor(int64_t triangles);

// Mesh sizes of the export and import figures.
inline constexpr int64_t kSmallMesh = 250'000;
inline constexpr int64_t kMainMesh = 1'000'000;
inline constexpr int64_t kLargeMesh = 4'000'000;
// Measured only when the machine has the memory (hugeMeshFits): it has
// only the plain file, no gzip or PLY copy.
inline constexpr int64_t kHugeMesh = 16'000'000;
bool hugeMeshFits();
std::string sizeLabel(int64_t triangles);  // "250k", "1M", "4M", "16M"

// ---- registration of the benchmark families -------------------------------

void registerVorBenchmarks();
void registerC4dBenchmarks();
void registerPlyBenchmarks();
void registerNoiseBenchmarks();
void registerJpegBenchmarks();
void registerRecordBenchmarks();
void registerDocumentBenchmarks();
void registerInterchangeBenchmarks();

// Assimp's ReadFile of a PLY file with no post-processing; false when it
// did not load a mesh of `triangles` faces (or the library is absent).
bool readPlyOnce(const std::string &path, int64_t triangles);
// filterhost's conversion of a PLY file to the VOR file `output` (row 16):
// the reading in a child process (`apart`) or in this one, the host scene
// built, the VOR "save" and the scene's release.  false when it failed (the
// reason on the error stream) or the library is absent.
bool convertPlyOnce(const std::string &path, const std::string &output, bool apart);

}  // namespace bench

#endif  // BENCH_BENCH_SUPPORT_H
