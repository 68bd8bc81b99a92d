// grid_ply.cpp -- writes the benchmarks' waved grid of a given triangle
// count as binary PLY, for the whole-command benchmarks
// (scripts/bench-commands.sh); prints its vertex and face counts.
//   bench_grid TRIANGLES OUT.ply
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_support.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_grid TRIANGLES OUT.ply\n");
        return 2;
    }
    try {
        const long long triangles = std::stoll(argv[1]);
        const bench::GridMesh grid = bench::makeGrid(triangles);
        bench::writePly(argv[2], grid);
        std::printf("%d %d\n", grid.vertexCount(), grid.faceCount());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_grid: %s\n", error.what());
        return 1;
    }
    return 0;
}
