#!/usr/bin/env python3
"""Whole-command benchmarks: each command of filterhost run as a process,
paired in alternation with its floor (cat of the input, gzip -dc, writing
the output's bytes) and its peers (Debian's assimp command, ctmconv where it
applies), on generated grids.  Prints one Markdown table: medians, the spread
of each ratio over the runs, peak memory beside the file sizes.

Run through scripts/bench-commands.sh, which installs the peers and builds.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

SIZES = {"250k": 250_000, "1M": 1_000_000, "4M": 4_000_000, "16M": 16_000_000}
MIB = 1024 * 1024


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_once(argv, stdout_path=None, env=None):
    """Runs argv to its end; returns (seconds, peak resident bytes, exit status)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.PIPE, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        errors = child.stderr.read().decode(errors="replace")
        child.stderr.close()
    finally:
        if stdout_path:
            out.close()
    if child.returncode != 0 or "ERROR" in errors:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), child.returncode, errors.strip()))
    return seconds, usage.ru_maxrss * 1024, child.returncode


class Job:
    """One measured process: its command line and where its output goes."""

    def __init__(self, label, argv, stdout_path=None, env=None):
        self.label, self.argv, self.stdout_path, self.env = label, argv, stdout_path, env
        self.seconds, self.peaks = [], []
        self.failure = None  # why the first run failed

    def run(self):
        seconds, peak, _ = run_once(self.argv, self.stdout_path, self.env)
        self.seconds.append(seconds)
        self.peaks.append(peak)


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio_cell(command, other):
    """The median of the per-run ratios command / other and their range."""
    if other is None or not other.seconds or not command.seconds:
        return "—"
    ratios = [a / b for a, b in zip(command.seconds, other.seconds)]
    return "%.2f (%.2f–%.2f)" % (median(ratios), min(ratios), max(ratios))


def time_cell(job):
    if job is None:
        return "—"
    if job.failure:
        return "fails"
    m = median(job.seconds)
    spread = (max(job.seconds) - min(job.seconds)) / 2 / m * 100 if m > 0 else 0
    return "%.1f ±%.0f%%" % (m * 1000, spread)


class Grid:
    def __init__(self, label, triangles, directory):
        self.label, self.triangles = label, triangles
        self.base = os.path.join(directory, "g" + label)
        self.vertices = 0

    def path(self, ext):
        return self.base + "." + ext

    def host_bytes(self):
        # The host's arrays of the mesh: vertices (12 bytes), vertex records
        # (20 bytes) and the face list (4 words a triangle).
        return self.vertices * 32 + self.triangles * 16

    def make(self, tools, need_obj=True):
        log("grid %s: generating" % self.label)
        # The VOR file exported by the filter itself, so that every size has
        # one whatever the other readers hold to.
        made = subprocess.run([tools.grid, str(self.triangles), self.path("ply"), self.path("v3d")],
                              check=True, capture_output=True, text=True)
        self.vertices = int(made.stdout.split()[0])
        if need_obj:
            # Its failure (the .obj writer's memory limit at 4M and more) is
            # that of the obj row, which then shows it.
            made_obj = subprocess.run([tools.filterhost, "--quiet", "convert", self.path("v3d"),
                                       self.path("obj")], capture_output=True, text=True)
            if made_obj.returncode != 0:
                log("grid %s: no OBJ copy: %s" % (self.label, made_obj.stderr.strip()))
        with open(self.path("v3d.gz"), "wb") as out:
            subprocess.run(["gzip", "-c", self.path("v3d")], stdout=out, check=True)

    def remove(self):
        directory = os.path.dirname(self.base)
        for name in os.listdir(directory):
            if name.startswith(os.path.basename(self.base) + "."):
                os.remove(os.path.join(directory, name))


class Tools:
    def __init__(self, args):
        self.filterhost = os.path.join(args.build, "bin", "filterhost")
        self.grid = os.path.join(args.build, "bin", "bench_grid")
        self.assimp = shutil.which("assimp")
        self.ctmconv = shutil.which("ctmconv")
        self.summary = self.has_summary(args.scratch)

    def has_summary(self, scratch):
        document = os.path.join(scratch, "probe.json")
        with open(document, "w") as out:
            out.write('{"shapes": []}')
        probe = subprocess.run([self.filterhost, "--quiet", "info", "--summary", document],
                               capture_output=True)
        os.remove(document)
        return probe.returncode == 0


def rows_of(grid, tools, scratch, env):
    """(name, command job, floor job, assimp job, ctmconv job, input, output) per row."""
    fh = [tools.filterhost, "--quiet"]
    out = lambda name: os.path.join(scratch, "out-" + name)
    rows = []

    def writing(output):
        # The floor of writing an output: its bytes, already in memory
        # (the page cache), copied to a file.
        reference = output + ".ref"
        return Job("write", ["cat", reference], stdout_path=output + ".floor")

    def assimp_info(ply):
        return Job("assimp info", [tools.assimp, "info", ply, "-r"]) if tools.assimp else None

    def assimp_export(source, output, format_id):
        if not tools.assimp:
            return None
        return Job("assimp export", [tools.assimp, "export", source, output, "-f" + format_id])

    def ctm(source, output):
        return Job("ctmconv", [tools.ctmconv, source, output]) if tools.ctmconv else None

    v3d, ply, obj = grid.path("v3d"), grid.path("ply"), grid.path("obj")
    rows.append(("info", Job("info", fh + ["info", v3d], env=env),
                 Job("cat", ["cat", v3d]), assimp_info(ply), None, v3d, None))
    if tools.summary:
        rows.append(("info --summary", Job("summary", fh + ["info", "--summary", v3d], env=env),
                     Job("cat", ["cat", v3d]), assimp_info(ply), None, v3d, None))
    for name, source, ext, floor, peer, peer_ctm in [
            ("v3d → c4d", v3d, "c4d", None, None, None),
            ("v3d → json", v3d, "json", None, None, None),
            ("v3d → glb", v3d, "glb", None, (ply, "glb2"), None),
            ("v3d.gz → v3d", grid.path("v3d.gz"), "v3d", ["gzip", "-dc", grid.path("v3d.gz")],
             None, None),
            ("ply → v3d", ply, "v3d", None, (ply, "plyb"), ply),
            ("obj → v3d", obj, "v3d", None, (obj, "plyb"), obj),
            ("ply → glb", ply, "glb", None, (ply, "glb2"), None)]:
        output = out(name.split()[0].replace(".", "") + "." + ext)
        command = Job(name, fh + ["convert", source, output], env=env)
        if floor is None:
            floor_job = writing(output)
        else:
            floor_job = Job("gzip -dc", floor, stdout_path=output + ".floor")
        assimp = assimp_export(peer[0], out("assimp." + peer[1]), peer[1]) if peer else None
        ctm_job = ctm(peer_ctm, out("ctm.ply")) if peer_ctm else None
        rows.append((name, command, floor_job, assimp, ctm_job, source, output))
    return rows


def measure(grid, tools, args, env):
    scratch = os.path.dirname(grid.base)
    rows = rows_of(grid, tools, scratch, env)
    if args.rows:
        wanted = args.rows.split(",")
        rows = [row for row in rows if any(part in row[0] for part in wanted)]
    # One run of each first: the command's output becomes the bytes the
    # writing floor copies, and the page cache holds every input.  What
    # fails here is reported in its row and not measured.
    for name, command, floor, assimp, ctm, source, output in rows:
        if not os.path.exists(source):
            command.failure = "its input could not be made"
            continue
        for job in (command, assimp, ctm):
            if job is None:
                continue
            try:
                run_once(job.argv, job.stdout_path, job.env)
            except RuntimeError as error:
                # The program's own last line, without the command line.
                job.failure = str(error).split("): ", 1)[-1].strip().splitlines()[-1]
                log("grid %s: %s: %s" % (grid.label, name, job.failure))
        if output and not command.failure:
            shutil.copyfile(output, output + ".ref")
        subprocess.run(["cat", source], stdout=subprocess.DEVNULL, check=True)
    for r in range(args.runs):
        for name, *jobs, source, output in rows:
            present = [job for job in jobs if job is not None and not job.failure]
            if jobs[0].failure:
                continue
            # Alternation: the order turns by one every run.
            shift = r % len(present)
            for job in present[shift:] + present[:shift]:
                try:
                    job.run()
                except RuntimeError as error:
                    # Failing in a later round (memory taken by others, say):
                    # shown as failing, its rounds so far dropped.
                    job.failure = str(error).split("): ", 1)[-1].strip().splitlines()[-1]
                    job.seconds.clear()
                    job.peaks.clear()
                    log("grid %s: %s: %s" % (grid.label, name, job.failure))
        log("grid %s: run %d of %d" % (grid.label, r + 1, args.runs))
    results = []
    for name, command, floor, assimp, ctm, source, output in rows:
        if command.failure:
            output = None
        results.append(dict(
            size=grid.label, triangles=grid.triangles, name=name, command=command, floor=floor,
            assimp=assimp, ctm=ctm, input=os.path.getsize(source) if os.path.exists(source) else 0,
            output=os.path.getsize(output) if output else None, host=grid.host_bytes()))
        if output:
            for path in (output, output + ".ref", output + ".floor"):
                if os.path.exists(path):
                    os.remove(path)
    for name in os.listdir(scratch):
        if name.startswith("out-"):
            os.remove(os.path.join(scratch, name))
    return results


def mem_available():
    with open("/proc/meminfo") as info:
        for line in info:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def print_table(results, runs, threads):
    print("Whole commands, %d runs each in alternation with their floor and peers; "
          "times are medians (± half the range), ratios the median of the per-run "
          "ratios (their range); FILTERHOST_BUILD_THREADS=%s.\n" % (runs, threads or "default"))
    print("| size | command | ms | floor ms | ÷ floor | assimp ms | ÷ assimp | ctmconv ms "
          "| ÷ ctmconv | peak MiB | input MiB | output MiB | peak ÷ (input + host arrays) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    failures = []
    for row in results:
        if row["command"].failure:
            failures.append("%s, %s: filterhost fails: %s" % (row["size"], row["name"],
                                                             row["command"].failure))
            print("| %s | %s | fails | | | | | | | | %.1f | | |" % (
                row["size"], row["name"], row["input"] / MIB))
            continue
        for peer in ("assimp", "ctm"):
            if row[peer] is not None and row[peer].failure:
                failures.append("%s, %s: the peer fails: %s" % (row["size"], row["name"],
                                                               row[peer].failure))
        peak = max(row["command"].peaks)
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %.1f | %s | %.2f |" % (
            row["size"], row["name"], time_cell(row["command"]), time_cell(row["floor"]),
            ratio_cell(row["command"], row["floor"]), time_cell(row["assimp"]),
            ratio_cell(row["command"], row["assimp"]), time_cell(row["ctm"]),
            ratio_cell(row["command"], row["ctm"]), peak / MIB, row["input"] / MIB,
            "%.1f" % (row["output"] / MIB) if row["output"] is not None else "—",
            peak / (row["input"] + row["host"])))
    for failure in failures:
        print("\n" + failure)
    # Growth: time per triangle at each size against that at 1M.
    base = {r["name"]: median(r["command"].seconds) / r["triangles"]
            for r in results if r["size"] == "1M" and r["command"].seconds}
    sizes = [s for s in SIZES if any(r["size"] == s for r in results)]
    if base and len(sizes) > 1:
        print("\nTime per triangle against 1M (1.00: linear):\n")
        print("| command | " + " | ".join(sizes) + " |")
        print("|---|" + "---|" * len(sizes))
        for name in base:
            cells = []
            for s in sizes:
                row = next((r for r in results if r["size"] == s and r["name"] == name
                            and r["command"].seconds), None)
                cells.append("%.2f" % (median(row["command"].seconds) / row["triangles"] / base[name])
                             if row else "—")
            print("| %s | %s |" % (name, " | ".join(cells)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="250k,1M,4M,16M")
    parser.add_argument("--threads", default="", help="FILTERHOST_BUILD_THREADS for filterhost")
    parser.add_argument("--rows", default="",
                        help="only the rows whose names hold one of these (comma-separated, e.g. 'glb' or 'info,v3d → c4d')")
    args = parser.parse_args()
    env = dict(os.environ)
    env.pop("FILTERHOST_BUILD_THREADS", None)
    if args.threads:
        env["FILTERHOST_BUILD_THREADS"] = args.threads
    tools = Tools(args)
    notes = []
    if not tools.summary:
        notes.append("`info --summary`: not in this build of filterhost; its row is left out.")
    if not tools.assimp:
        notes.append("no `assimp` command: its columns are empty.")
    results = []
    largest_peak = 0
    largest_files = 0
    for label in args.sizes.split(","):
        grid = Grid(label, SIZES[label], args.scratch)
        if label == "16M" and results:
            # What the 16M grid needs, from the 4M rows (or the largest
            # measured): four times their largest peak, beside its files
            # (four times theirs) in the scratch directory.
            scale = 16_000_000 / results[-1]["triangles"]
            need = scale * (largest_peak + largest_files)
            have = mem_available()
            if have < need * 1.25:
                notes.append("16M: left out: MemAvailable is %.0f MiB, the rows need about "
                             "%.0f MiB (%.0f times the largest peak and files of %s, and a "
                             "quarter more)" % (have / MIB, need / MIB, scale, results[-1]["size"]))
                continue
        grid.make(tools, need_obj=not args.rows or "obj → v3d" in args.rows.split(","))
        try:
            measured = measure(grid, tools, args, env)
        finally:
            files = sum(os.path.getsize(grid.path(e)) for e in ("ply", "v3d", "obj", "v3d.gz")
                        if os.path.exists(grid.path(e)))
            grid.remove()
        largest_peak = max(max(row["command"].peaks, default=0) for row in measured)
        largest_files = files
        results += measured
    print_table(results, args.runs, args.threads)
    for note in notes:
        print("\n" + note)


if __name__ == "__main__":
    main()
