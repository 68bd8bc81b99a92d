// grid_ply.cpp -- writes the benchmarks' waved grid of a given triangle
// count as binary PLY and, given a second path, as a VOR file exported
// through the VOR filter, for the whole-command benchmarks
// (scripts/bench-commands.sh); prints its vertex and face counts.
//   bench_grid TRIANGLES OUT.ply [OUT.v3d]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench_support.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_grid TRIANGLES OUT.ply [OUT.v3d]\n");
        return 2;
    }
    try {
        const long long triangles = std::stoll(argv[1]);
        const bench::GridMesh grid = bench::makeGrid(triangles);
        bench::writePly(argv[2], grid);
        if (argc == 4) {
            std::string error;
            auto filter = standin::loadFilter(BENCH_VORPLUG_MODULE, error);
            if (!filter) throw std::runtime_error("cannot load the VOR filter: " + error);
            standin::setQuiet(true);
            standin::appendTopLevel(bench::newGridShape(grid));
            standin::runCommand(*filter, {{"save", HOST_ARG_TEXT, argv[3], {}}});
            standin::reset();
            std::FILE *written = std::fopen(argv[3], "rb");
            if (!written)
                throw std::runtime_error(std::string("the VOR filter did not write ") + argv[3]);
            std::fclose(written);
        }
        std::printf("%d %d\n", grid.vertexCount(), grid.faceCount());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_grid: %s\n", error.what());
        return 1;
    }
    return 0;
}
