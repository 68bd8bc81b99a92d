// bounded_bench.h -- work that hostile files could make large: unique
// material names over many "TX2D" chunks, the tessellation of the costliest
// patch the host accepts, and the memory of many empty shapes.
#ifndef BENCH_BOUNDED_BENCH_H
#define BENCH_BOUNDED_BENCH_H

#include <string>

namespace bench {

void registerBoundedBenchmarks();

// A gzip VOR file of one million empty shape records (made on first use).
const std::string &emptyShapesFile();

}  // namespace bench

#endif  // BENCH_BOUNDED_BENCH_H
