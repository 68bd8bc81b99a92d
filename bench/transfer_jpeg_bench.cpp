// Embedding a texture image as JPEG: the whole path through the temporary
// file and into the export file, against the JPEG library compressing the
// same image into memory with the same settings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "shell/filter_state.h"
#include "transfer/jpeg_embed.h"

namespace {

// Times two routes from one generated RGB image to JPEG data. Both benchmarks take their pixels
// from testImage and count throughput in uncompressed bytes, so their rates compare directly.
// compressToMemory drives libjpeg itself, while embedIntoExport calls embedJpegImage with the
// global filter state pointing at a temporary file.
constexpr int kSide = 1024;

const std::vector<uint8_t> &testImage()
{
    // Built on the first call only; both benchmarks make that call before their timed loop, so
    // generation is not measured.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 3);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t *px = &p[(size_t(y) * kSide + x) * 3];
                px[0] = uint8_t(x ^ y);
                px[1] = uint8_t((x * 3 + y) >> 2);
                // The cast wraps: at x = y = 0 the sum 524288 shifted by 10 is 512, stored as 0.
                px[2] = uint8_t(((x - 512) * (x - 512) + (y - 512) * (y - 512)) >> 10);
            }
        return p;
    }();
    return pixels;
}

void compressToMemory(benchmark::State &state)
{
    const std::vector<uint8_t> &pixels = testImage();
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // A null buffer makes jpeg_mem_dest allocate one, which the caller must free; destroying
        // the compressor does not release it.
        unsigned char *buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Reads in_color_space, so that must be set first, and resets the quality, so
        // jpeg_set_quality must follow.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPLE *>(&pixels[size_t(info.next_scanline) * kSide * 3]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(compressToMemory)->Unit(benchmark::kMillisecond);

void embedIntoExport(benchmark::State &state)
{
    const std::vector<uint8_t> &pixels = testImage();
    FilterState filterState{};
    filterState.outFile = std::tmpfile();
    gFilterState = &filterState;
    for (auto _ : state) {
        // Starting again at offset zero keeps the file from growing with the iteration count.
        std::rewind(filterState.outFile);
        benchmark::DoNotOptimize(embedJpegImage(pixels.data(), kSide, kSide, 3));
    }
    std::fclose(filterState.outFile);
    // The state is a local, so the global pointer must not outlive this function.
    gFilterState = nullptr;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(embedIntoExport)->Unit(benchmark::kMillisecond);

} // namespace
