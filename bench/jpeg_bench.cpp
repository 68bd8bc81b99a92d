// jpeg_bench.cpp -- embedding an image as a JPEG stream into an open export
// file, beside libjpeg compressing the same image into memory with the same
// settings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "bench_support.h"
#include "shell/filter_state.h"
#include "transfer/jpeg_embed.h"

namespace bench {

namespace {

// The colour ramps in testImage() and the "/1024" in the benchmark names both assume this size.
constexpr int kSide = 1024;

// Smooth gradients with a little deterministic grain, as photographs and
// painted textures have.
std::vector<uint8_t> testImage() {
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    // The generator's state must not be zero, since shifts and exclusive-ors would keep it there.
    // A fixed start gives both benchmarks identical pixels.
    uint32_t grain = 2463534242u;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            // Ranges from -8 to 7, one value per pixel shared by the three channels.
            const int jitter = int(grain & 15) - 8;
            uint8_t *p = &pixels[(size_t(y) * kSide + x) * 3];
            // The ramp covers 0 to 255, so the grain can leave the byte range: x = 1023 with a
            // jitter of 7 gives 262, held to 255.
            p[0] = uint8_t(std::clamp(x / 4 + jitter, 0, 255));
            p[1] = uint8_t(std::clamp(y / 4 + jitter, 0, 255));
            p[2] = uint8_t(std::clamp(((x ^ y) & 255) / 2 + 64 + jitter, 0, 255));
        }
    }
    return pixels;
}

void embedImage(benchmark::State &state) {
    const std::vector<uint8_t> pixels = testImage();
    const std::string path = scratchPath("embed.v3d");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        state.SkipWithError("cannot open the export file");
        return;
    }
    // Static, because 1 MiB is a lot to put on the stack.
    static unsigned char buffer[1 << 20];  // as the export's shell gives its stream
    filtershell::OutputStream out(file, buffer, sizeof buffer);
    FilterState filterState{};
    filterState.outFile = &out;
    setenv("TEMP", scratchPath("").c_str(), 1);
    gFilterState = &filterState;
    for (auto _ : state) {
        // Inside the timed loop, so its cost counts as part of the embedding.
        out.rewind(0);
        if (embedJpegImage(pixels.data(), kSide, kSide, 3) != 1) {
            state.SkipWithError("the image was not embedded");
            // Leaves the loop rather than the function, so the cleanup below still runs.
            break;
        }
    }
    // The global points at a local of this function and must not outlive it.
    gFilterState = nullptr;
    out.flush();
    std::fclose(file);
    state.counters["units"] = double(kSide) * kSide;
}

void compressIntoMemory(benchmark::State &state) {
    const std::vector<uint8_t> pixels = testImage();
    unsigned long length = 0;
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_compress, which may already
        // report an error.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // Starting from null and 0 makes libjpeg allocate the buffer and enlarge it as needed; it
        // is ours to free.
        unsigned char *memory = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &memory, &size);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Needs the input colour space set above, and has to come before the quality, which it
        // would reset.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // Rows are 3072 bytes apart, and jpeg_write_scanlines advances next_scanline. The cast
            // is only for the C interface; compression does not write to the pixels.
            JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(info.next_scanline) * kSide * 3]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // The size is final only after jpeg_finish_compress.
        length = size;
        std::free(memory);
    }
    state.counters["units"] = double(kSide) * kSide;
    state.counters["jpeg_bytes"] = double(length);
}

}  // namespace

// Both names are keys of row 8 in the figure table.
void registerJpegBenchmarks() {
    benchmark::RegisterBenchmark("jpeg_embed/1024", embedImage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_mem/1024", compressIntoMemory)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
