// figure_table.cpp -- the tracked figures and the table that shows them.
#include "figure_table.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace bench {

namespace {

// One tracked ratio: ours / (factor x baseline), per unit of work when
// perUnit is set.  A target of [low, high] (0 for no bound) is what we aim
// for; no bounds at all means the row is for reading only.
struct Figure {
    const char *label;
    // Keys into the Results map, matched exactly against the names ReportRuns stores. A key with
    // no entry there turns the row into "not run", so renaming a benchmark means changing it here
    // too.
    const char *ours;
    const char *baseline;
    // Multiplies the baseline time before the division. Row 7 uses 5, so a ratio of 1.0 there
    // means one pixel costs as much as five noise points.
    double factor = 1.0;
    // Divides each side by its own unit count, which lets runs of different sizes be compared,
    // such as 250k triangles against 1M.
    bool perUnit = false;
    double low = 0, high = 0;
    // Shown in the last column of a measured row; figureRow replaces it when a side is missing or
    // failed.
    const char *note = "";
};

// Rows print in the order listed. The initializers are positional (label, ours, baseline, factor,
// perUnit, low, high, note), so an entry with a note must spell out everything before it, with 0,
// 0 where there is no target. An entry that stops after the baseline gets factor 1,
// whole-iteration times and no target. Rows 11 and 11a are not here because they come from the
// memory figures, not from timed runs.
const std::vector<Figure> &figures() {
    static const std::vector<Figure> list = {
        {"1  VOR export 1M (save) / fwrite", "vor_export/1M", "fwrite_vor_bytes/1M", 1, false, 0,
         1.3},
        {"1a   host mesh generation / fwrite", "host_generate_mesh/1M", "fwrite_vor_bytes/1M"},
        {"2  VOR import 1M plain / gzread", "vor_import_plain/1M", "vor_import_plain/1M:gzread", 1,
         false, 0, 2.5},
        {"2t   the same on one thread / gzread", "vor_import_plain_1thread/1M",
         "vor_import_plain_1thread/1M:gzread", 1, false, 0, 4.0},
        {"2a   plug-in parse of GEOM / gzread", "vor_parse_mesh/1M", "vor_import_plain/1M:gzread"},
        {"2b   host build (edges, records) / gzread", "host_build_mesh/1M",
         "vor_import_plain/1M:gzread"},
        {"3  VOR import 1M gzip / gzread", "vor_import_gzip/1M", "vor_import_gzip/1M:gzread", 1,
         false, 0, 1.3},
        {"4  VOR import 1M plain / PLY ReadFile", "vor_import_plain/1M", "assimp_ply/1M", 1, false,
         0, 0.15},
        {"5  C4D export 1M (save) / fwrite", "c4d_export/1M", "fwrite_c4d_bytes/1M", 1, false, 0,
         1.3},
        {"6  rt_noise / stb_perlin_noise3", "rt_noise/20M", "stb_perlin_noise3/20M", 1, true, 0,
         1.2, "per point"},
        {"6a   rt_noise / libnoise Perlin 1 oct", "rt_noise/20M", "libnoise_perlin/20M", 1, true, 0,
         0, "per point"},
        {"6b   rt_noise_vector / stb", "rt_noise_vector/20M", "stb_perlin_noise3/20M", 1, true, 0,
         0, "per point"},
        {"6c   rt_noise_sum 4 oct / stb", "rt_noise_sum4/20M", "stb_perlin_noise3/20M", 1, true, 0,
         0, "per point"},
        {"7  render 512^2 / 5 x rt_noise", "texture2d_render/512", "rt_noise/20M", 5, true, 0, 1.3,
         "per pixel"},
        {"8  JPEG embed 1024^2 / libjpeg mem", "jpeg_embed/1024", "jpeg_mem/1024", 1, false, 0,
         1.15},
        {"9  material save+load / memcpy", "material_save_load/8", "memcpy_material_block/8", 1,
         false, 0, 0, "ceiling"},
        {"10 export per tri 250k / 1M", "vor_export/250k", "vor_export/1M", 1, true, 0.8, 1.2,
         "per triangle"},
        {"10 export per tri 4M / 1M", "vor_export/4M", "vor_export/1M", 1, true, 0.8, 1.2,
         "per triangle"},
        {"10 export per tri 16M / 1M", "vor_export/16M", "vor_export/1M", 1, true, 0.8, 1.2,
         "per triangle"},
        {"10 import per tri 250k / 1M", "vor_import_plain/250k", "vor_import_plain/1M", 1, true,
         0.8, 1.2, "per triangle"},
        {"10 import per tri 4M / 1M", "vor_import_plain/4M", "vor_import_plain/1M", 1, true, 0.8,
         1.2, "per triangle"},
        {"10 import per tri 16M / 1M", "vor_import_plain/16M", "vor_import_plain/1M", 1, true, 0.8,
         1.2, "per triangle"},
        {"12 import per TX2D 16000 / 1000", "vor_import_textures/16000", "vor_import_textures/1000",
         1, true, 0, 1.2, "per chunk"},
        {"13 worst patch / 1M-vertex bilinear", "tessellate_worst_patch", "tessellate_bilinear_1M",
         1, false, 0, 0, "degree 32 x 32, 4001^2 asked"},
        {"14 document read 300k shapes / json parse", "document_read/300k", "json_parse/300k", 1,
         false, 0, 0, "empty mesh shapes"},
        {"15 textured .v3d 1M to .glb / PLY to .glb", "interchange_vor_to_glb/1M",
         "assimp_ply_to_glb/1M", 1, false, 0, 1.0, "convert command"},
        {"15a  baking 512^2 / the conversion", "interchange_bake/512", "interchange_vor_to_glb/1M",
         1, false, 0, 0, "baking's share"},
        {"16 PLY to v3d 1M apart / in process", "ply_to_v3d_apart/1M", "ply_to_v3d_in_process/1M",
         1, false, 0, 1.05, "reader in a child"},
    };
    return list;
}

// Picks the largest unit that gives a value of at least 1: 0.0025 becomes "2.50 ms". The unit is
// chosen before rounding, so 0.999999 prints as "1000.00 ms". Zero falls through to "0.00 ns".
std::string formatSeconds(double seconds) {
    char text[32];
    if (seconds >= 1.0)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f ns", seconds * 1e9);
    return text;
}

// One MiB is 1048576 bytes, so 1572864 gives "1.5 MiB".
std::string formatBytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

// The cells of one printed line, already formatted as text. The row builders fill them by
// position, so reordering the fields would silently swap columns.
struct Row {
    std::string label, ours, baseline, ratio, target, verdict, note;
};

void printRows(std::ostream &out, const std::vector<Row> &rows) {
    // Shared by the heading and the rows so that the columns line up. The widths are minimums: a
    // label over 44 characters pushes the rest of its line to the right. The note starts after 100
    // characters and is not padded.
    const char *format = "%-44s %12s %12s %8s %11s %-7s %s\n";
    char line[256];
    std::snprintf(line, sizeof line, format, "figure", "ours", "baseline", "ratio", "target", "",
                  "note");
    out << line;
    for (const Row &r : rows) {
        std::snprintf(line, sizeof line, format, r.label.c_str(), r.ours.c_str(),
                      r.baseline.c_str(), r.ratio.c_str(), r.target.c_str(), r.verdict.c_str(),
                      r.note.c_str());
        out << line;
    }
}

// Null means the benchmark did not run. The pointer leads into the map itself, so it holds only
// while that entry stays there.
const Measured *find(const Results &results, const char *name) {
    auto found = results.find(name);
    return found == results.end() ? nullptr : &found->second;
}

// Both times must be present and error-free before a ratio is formed. On either early return the
// dashes stay in the number cells, while the target is still shown.
Row figureRow(const Figure &figure, const Results &results) {
    Row row{figure.label, "-", "-", "-", formatTarget(figure.low, figure.high), "", figure.note};
    const Measured *ours = find(results, figure.ours);
    const Measured *base = find(results, figure.baseline);
    if (!ours || !base) {
        row.note = "not run";
        return row;
    }
    if (ours->failed || base->failed) {
        // When both sides failed, the reason given is ours.
        row.note = "failed: " + (ours->failed ? ours->why : base->why);
        return row;
    }
    // With perUnit, a 4M run of 0.4 s and a 1M run of 0.1 s both come to 100 ns per triangle, a
    // ratio of 1.000. Without it, the times of whole iterations are compared as they are.
    const double oursTime = ours->secondsPerIteration / (figure.perUnit ? ours->units : 1.0);
    // The factor is applied here, so the baseline column shows the scaled time and the printed
    // ratio is the quotient of the two times shown.
    const double baseTime =
        figure.factor * base->secondsPerIteration / (figure.perUnit ? base->units : 1.0);
    row.ours = formatSeconds(oursTime);
    row.baseline = formatSeconds(baseTime);
    const double ratio = oursTime / baseTime;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ratio);
    row.ratio = text;
    // Judged on the unrounded ratio: 1.3004 prints as 1.300 yet misses a limit of 1.3.
    row.verdict = verdict(ratio, figure.low, figure.high);
    // Only runs that reported a "block_bytes" counter get this addition. The rate is in whole
    // iterations, whatever perUnit says: 0.0005 s each gives 2000 ops/s.
    if (ours->blockBytes > 0) {
        std::snprintf(text, sizeof text, "%.0f ops/s, %.0f B", 1.0 / ours->secondsPerIteration,
                      ours->blockBytes);
        row.note = std::string(figure.note) + ", " + text;
    }
    return row;
}

// Builds row 11 from the child's report rather than from a benchmark. A peak of 309 MiB against
// 200 MiB of file and 100 MiB of arrays gives 1.030, within the 1.05 limit.
Row memoryRow(const MemoryFigure &memory) {
    Row row{"11 import 4M peak RSS / (file + arrays)",
            "-",
            "-",
            "-",
            formatTarget(0, 1.05),
            "",
            "child process"};
    if (!memory.measured) {
        row.note = "not measured: " + memory.why;
        return row;
    }
    const double expected = double(memory.fileBytes + memory.arrayBytes);
    const double ratio = double(memory.peakBytes) / expected;
    row.ours = formatBytes(double(memory.peakBytes));
    row.baseline = formatBytes(expected);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ratio);
    row.ratio = text;
    // The limit is written twice, here and in the target cell above; change both together, or the
    // row will be judged by a limit it does not show.
    row.verdict = verdict(ratio, 0, 1.05);
    // Keeps the division away from zero; without triangles the plain "child process" note stays.
    if (memory.triangles > 0) {
        char note[64];
        std::snprintf(note, sizeof note, "child process, %.1f B per triangle",
                      double(memory.peakBytes) / double(memory.triangles));
        row.note = note;
    }
    return row;
}

// Host memory per empty shape: the peak resident size of the import over
// the number of shapes, against 256 bytes a shape.
Row shapeMemoryRow(const MemoryFigure &memory) {
    // The label and the baseline cell carry this figure as text, so changing the budget means
    // changing them as well.
    constexpr double kBudget = 256;
    Row row{"11a empty shapes peak RSS / 256 B a shape",
            "-",
            "-",
            "-",
            formatTarget(0, 1.0),
            "",
            "child process"};
    // A count of zero would divide by zero below. Such a figure can be measured and so have no
    // reason recorded, which is why "no shapes" stands in for an empty one.
    if (!memory.measured || memory.shapes == 0) {
        row.note = "not measured: " + (memory.why.empty() ? std::string("no shapes") : memory.why);
        return row;
    }
    // 76,800,000 bytes over 300,000 shapes is 256 B a shape, a ratio of 1.000, which just meets
    // the target.
    const double perShape = double(memory.peakBytes) / double(memory.shapes);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f B", perShape);
    row.ours = text;
    row.baseline = "256 B";
    std::snprintf(text, sizeof text, "%.3f", perShape / kBudget);
    row.ratio = text;
    row.verdict = verdict(perShape / kBudget, 0, 1.0);
    // The host's own count is shown for comparison only; the verdict above rests on the resident
    // size. The cast is there because %llu needs exactly that type, which uint64_t need not be.
    std::snprintf(text, sizeof text, "%llu shapes, host's count %.0f B a shape",
                  static_cast<unsigned long long>(memory.shapes),
                  double(memory.hostPeakBytes) / double(memory.shapes));
    row.note = text;
    return row;
}

}  // namespace

// Bounds are shown with two decimals, while verdict() compares the exact values, so a limit finer
// than 0.01 would appear rounded.
std::string formatTarget(double low, double high) {
    char text[32];
    if (low > 0 && high > 0)
        std::snprintf(text, sizeof text, "%.2f-%.2f", low, high);
    else if (high > 0)
        std::snprintf(text, sizeof text, "<= %.2f", high);
    else
        return "-";
    return text;
}

std::string verdict(double ratio, double low, double high) {
    if (low <= 0 && high <= 0) return "";
    // Both ends are inclusive, and a missing bound counts as met. Against 0.8 to 1.2, a ratio of
    // 1.2 is "ok", while 1.25 and 0.75 are both "MISSED". A ratio that is not a number fails its
    // comparisons, so it misses too.
    const bool met = (low <= 0 || ratio >= low) && (high <= 0 || ratio <= high);
    return met ? "ok" : "MISSED";
}

// Returning true lets the benchmarks go ahead. Nothing is printed, which keeps the library's usual
// heading out of the output.
bool CollectingReporter::ReportContext(const Context &) { return true; }

// With repetitions, the median of each benchmark stands for it; without,
// its one run.
void CollectingReporter::ReportRuns(const std::vector<Run> &runs) {
    for (const Run &run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Drops the other aggregates, such as the mean and the deviation, which would otherwise be
        // stored under the same name as a run.
        if (run.run_type != Run::RT_Iteration && !median) continue;
        Measured m;
        m.failed = run.error_occurred;
        m.why = run.error_message;
        // The library reports the total over the iterations. A run with none keeps a time of 0
        // instead of dividing by zero.
        if (run.iterations > 0)
            m.secondsPerIteration = run.real_accumulated_time / double(run.iterations);
        // A benchmark without this counter keeps the default of 1, and a perUnit row then divides
        // by 1.
        if (auto units = run.counters.find("units"); units != run.counters.end())
            m.units = units->second.value;
        if (auto bytes = run.counters.find("block_bytes"); bytes != run.counters.end())
            m.blockBytes = bytes->second.value;
        std::string name = run.run_name.str();
        // The library adds this suffix to benchmarks that time themselves. Removing it lets the
        // table's keys stay the same whichever way a benchmark is timed.
        const std::string manual = "/manual_time";
        if (name.size() > manual.size() && name.ends_with(manual))
            name.resize(name.size() - manual.size());
        std::cerr << "  " << name << (median ? " (median)" : "") << ": "
                  << (m.failed ? "failed: " + m.why : formatSeconds(m.secondsPerIteration)) << " ("
                  << run.iterations << " iterations)\n";
        // With five repetitions, the first is stored, the next four are passed over, and the
        // median replaces it. A median already stored is not overwritten by a single repetition.
        // Without repetitions, a later run of the same name replaces the earlier one.
        if (median || !results_.count(name) || run.repetitions <= 1) {
            results_[name] = m;
            // A baseline measured in the same runs, interleaved with ours.
            if (auto paired = run.counters.find("baseline_seconds"); paired != run.counters.end()) {
                // Copying the run gives the baseline the same units and failure state as ours. The
                // counter is already in seconds per iteration, so it is not divided again. The key
                // becomes, for example, "vor_import_plain/1M:gzread".
                Measured baseline = m;
                baseline.secondsPerIteration = paired->second.value;
                results_[name + ":gzread"] = baseline;
            }
        }
    }
}

void printTable(std::ostream &out, const Results &results, const MemoryFigure &memory,
                const MemoryFigure &shapes) {
    std::vector<Row> rows;
    for (const Figure &figure : figures()) rows.push_back(figureRow(figure, results));
    // The two memory rows follow the timed ones, so 11 and 11a print after row 16.
    rows.push_back(memoryRow(memory));
    rows.push_back(shapeMemoryRow(shapes));
    printRows(out, rows);
}

}  // namespace bench
