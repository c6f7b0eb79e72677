#!/usr/bin/env python3
"""Where a velmora-bench run spends its CPU, by thread, stage and function.

    bench/profile.py [--freq HZ] [--top N] [--keep FILE] -- COMMAND...

Runs COMMAND (e.g. build/bench/velmora-bench scan --criterion SameContent TREE) under
`perf record` with DWARF call chains on the task clock, so every sample stands for the same
CPU time, then prints:
  - the command's own last output line (velmora-bench's key=value fields);
  - CPU ms per thread (the main thread is the UI thread; workers are the pool's threads,
    summed, with the busiest shown);
  - CPU ms per stage, told by the frames of each sample's call chain (see STAGES), on the UI
    thread and on the workers;
  - the top functions by self time and by inclusive time, for the UI thread and the workers;
  - the UI thread's longest stretch of samples without a pause and what ran in it (a hint for
    `scan` runs: a turn of the event loop between two samples is not seen, and page-scan keeps
    the window rendering without pause);
  - a timeline: the CPU of the UI thread and of the workers in slices of wall time.
Needs perf (linux-perf) and permission to profile the child (root or perf_event_paranoid <= 1
for kernel frames).
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

# First match in a sample's chain, innermost frame first, decides its stage. Patterns match
# demangled symbol names.
STAGES = [
    ("store: sqlite", re.compile(r"^sqlite3|^pager|^btree", re.I)),
    ("store", re.compile(r"DBContextService::(AddFile|Store|Insert)|AddFileBatches|ToDatabaseText")),
    ("read-back", re.compile(r"ReadStoredSets|GetFileContentModels|ReadRecords|DBContextService::Read")),
    ("grouping", re.compile(r"DuplicatesGrouping|GetGroups")),
    ("keying: digest", re.compile(r"sha256|SHA256|EVP_|ossl_|Digest", re.I)),
    ("keying", re.compile(r"ContentKeyTable|ContentHasher|Fingerprint")),
    ("enumeration", re.compile(r"StorageFileQueryResult|Enumerat|FolderRead|getdents|openat|FoundFiles")),
    ("walk", re.compile(r"ScanService::|WalkQueries|ProcessFile|ScanServiceWalk")),
    ("list fill/sort", re.compile(r"ScanDuplicatesPageVM|FileRowListModel|DuplicateResultItem|Sort")),
    ("qml/scene", re.compile(r"QQuick|QSG|QQml|QV4|llvmpipe|lp_|gallivm", re.I)),
    ("allocator", re.compile(r"^malloc|^free$|^_int_|^cfree|operator new|operator delete|malloc_trim|sysmalloc")),
    ("qt event loop", re.compile(r"QEventDispatcher|g_main_context|QCoreApplication|QEventLoop")),
    ("kernel: io", re.compile(r"page_cache|filemap|blk_|virtio|ext4_.*read|copy_to_iter")),
    ("kernel", re.compile(r"do_syscall_64|entry_SYSCALL|asm_exc_page_fault|do_user_addr_fault")),
]
# Our own stages: a kernel or allocator frame under one of them is that stage's.
LAST_OWN = "list fill/sort"


def stage_of(frames):
    # Outermost named stage wins over allocator and sqlite frames of the same chain: a malloc
    # in the store is the store's. Check the named stages first over the whole chain.
    own = True
    for name, pattern in STAGES:
        if name in ("allocator", "store: sqlite"):
            continue
        if not own:
            break
        own = name != LAST_OWN
        if any(pattern.search(f) for f in frames):
            if name == "store" and any(STAGES[0][1].search(f) for f in frames):
                return "store: sqlite"
            return name
    for name, pattern in STAGES:
        if any(pattern.search(f) for f in frames):
            return name
    return "other"


SHORT = re.compile(r"\(.*$")


def short(sym):
    """A symbol without its argument list, templates kept short."""
    s = SHORT.sub("", sym) if not sym.startswith("operator()") else sym
    s = re.sub(r"<[^<>]*(<[^<>]*>[^<>]*)*>", "<>", s)
    return s[:110]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--freq", type=int, default=400)
    ap.add_argument("--top", type=int, default=15)
    ap.add_argument("--slice", type=float, help="timeline slice in seconds (default: the run in 24 slices)")
    ap.add_argument("--keep", help="keep perf.data at this path")
    ap.add_argument("--warm", action="store_true", help="run the command once first, unprofiled (warm caches)")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.command[1:] if a.command and a.command[0] == "--" else a.command
    if not cmd:
        ap.error("no command")
    if a.warm:
        # In a data folder of its own: the profiled run must not meet this run's records.
        warm_data = tempfile.mkdtemp(prefix="velmora-perf-warm-")
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, VELMORA_DATA_DIR=warm_data))
        shutil.rmtree(warm_data, ignore_errors=True)
    data = a.keep or tempfile.mktemp(prefix="velmora-perf-", suffix=".data")
    rec = subprocess.run(["perf", "record", "-q", "-e", "task-clock", "-F", str(a.freq), "--call-graph", "dwarf,16384",
                          "-o", data, "--"] + cmd, capture_output=True, text=True)
    out_lines = rec.stdout.strip().splitlines()
    print("run:", out_lines[-1] if out_lines else "(no output)", rec.stderr.strip()[-300:] if rec.returncode else "")
    script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,time,period,ip,sym", "--demangle"],
                            capture_output=True, text=True, errors="replace")
    if not a.keep:
        os.unlink(data)
    per_tid = collections.Counter()
    pid = None
    samples = []  # (tid, period ns, frames innermost first)
    cur = None
    for line in script.stdout.splitlines():
        if not line.strip():
            if cur:
                samples.append(cur)
            cur = None
            continue
        if not line.startswith("\t"):
            m = re.match(r"\s*(\d+)/(\d+)\s+([\d.]+):\s+(\d+)", line)
            if m:
                p, t, when, period = int(m.group(1)), int(m.group(2)), float(m.group(3)), int(m.group(4))
                pid = pid or p
                cur = (t, period, [], when)
            continue
        if cur is not None:
            parts = line.strip().split(None, 1)
            sym = parts[1] if len(parts) > 1 else "[unknown]"
            cur[2].append(sym.strip())
    if cur:
        samples.append(cur)
    if not samples:
        print("no samples:", script.stderr[-300:])
        return 1
    main_tid = pid
    ms = lambda ns: ns / 1e6
    for t, period, *_ in samples:
        per_tid[t] += period
    total = sum(per_tid.values())
    ui = per_tid.get(main_tid, 0)
    workers = sorted(((v, t) for t, v in per_tid.items() if t != main_tid), reverse=True)
    print(f"CPU: total {ms(total):.0f} ms; UI thread {ms(ui):.0f} ms; workers {ms(total - ui):.0f} ms over {len(workers)} threads"
          f" (busiest: {', '.join(f'{ms(v):.0f}' for v, _ in workers[:6])} ms)")
    for who, pick in (("UI thread", lambda t: t == main_tid), ("workers", lambda t: t != main_tid)):
        chosen = [s for s in samples if pick(s[0])]
        whole = sum(s[1] for s in chosen) or 1
        stages = collections.Counter()
        selfs = collections.Counter()
        incl = collections.Counter()
        for _, period, frames, _ in chosen:
            stages[stage_of(frames)] += period
            if frames:
                selfs[short(frames[0])] += period
            for f in {short(f) for f in frames}:
                incl[f] += period
        print(f"\n{who}: {ms(whole):.0f} ms CPU")
        print("  by stage: " + "; ".join(f"{k} {ms(v):.0f} ms ({100 * v / whole:.0f} %)" for k, v in stages.most_common()))
        other = collections.Counter()
        for _, period, frames, _ in chosen:
            if stage_of(frames) == "other" and frames:
                other[short(frames[0])] += period
        if other:
            print("  'other' by self: " + "; ".join(f"{f} {ms(v):.0f} ms" for f, v in other.most_common(6)))
        # Inside each large stage: its own functions by inclusive time, and where its CPU ends up.
        for stage, v in stages.most_common():
            if v < 0.08 * whole or stage in ("other", "kernel", "qt event loop"):
                continue
            inner = collections.Counter()
            leaf = collections.Counter()
            for _, period, frames, _ in chosen:
                if stage_of(frames) != stage:
                    continue
                leaf[short(frames[0])] += period
                for f in {short(f) for f in frames}:
                    if re.search(r"Velmora::", f) and not re.search(r"FireAndForget|Task<|Dispatcher|WorkerPool|Awaitables|__invoke|Velmora::Platform::$|Velmora::Services::$", f):
                        inner[f] += period
            print(f"  {stage} ({ms(v):.0f} ms): " + "; ".join(f"{f} {ms(x):.0f}" for f, x in inner.most_common(6)))
            print(f"    leaves: " + "; ".join(f"{f} {ms(x):.0f}" for f, x in leaf.most_common(6)))
        print("  top self:")
        for f, v in selfs.most_common(a.top):
            print(f"    {ms(v):8.0f} ms {100 * v / whole:5.1f} %  {f}")
        print("  top inclusive (our code):")
        n = 0
        for f, v in incl.most_common():
            if not re.search(r"Velmora::", f) or re.search(r"FireAndForget|Task<|Dispatcher|WorkerPool|Awaitables", f):
                continue
            print(f"    {ms(v):8.0f} ms {100 * v / whole:5.1f} %  {f}")
            n += 1
            if n >= a.top:
                break
    # The UI thread's longest run without a pause (samples closer than three periods apart): a
    # held event loop, and what it ran.
    ui_samples = sorted((s for s in samples if s[0] == main_tid), key=lambda s: s[3])
    if ui_samples:
        gap = 3.0 / a.freq
        best, begin = (0, 0), 0
        for i in range(1, len(ui_samples) + 1):
            if i == len(ui_samples) or ui_samples[i][3] - ui_samples[i - 1][3] > gap:
                if ui_samples[i - 1][3] - ui_samples[begin][3] > ui_samples[best[1]][3] - ui_samples[best[0]][3]:
                    best = (begin, i - 1)
                begin = i
        stretch = ui_samples[best[0]:best[1] + 1]
        t0 = min(s[3] for s in samples)
        held = collections.Counter()
        for _, period, frames, _ in stretch:
            for f in {short(f) for f in frames}:
                if re.search(r"Velmora::|QQuick|QSG|QQml|QAbstractItemModel", f) and not re.search(
                        r"FireAndForget|Task<|Dispatcher|WorkerPool|Awaitables|__invoke|Velmora::Platform::$|Velmora::Services::$|RunPageScanFrames|RunScanBench", f):
                    held[f] += period
        print(f"\nUI thread's longest busy stretch: {1000 * (stretch[-1][3] - stretch[0][3]):.0f} ms from "
              f"{stretch[0][3] - t0:.2f} s ({len(stretch)} samples); what it ran:")
        for f, v in held.most_common(a.top):
            print(f"    {ms(v):8.0f} ms  {f}")
    # The run over time: in each slice of wall time, the UI thread's and the workers' CPU and
    # their busiest stages.
    start = min(s[3] for s in samples)
    end = max(s[3] for s in samples)
    width = a.slice or max(0.05, (end - start) / 24)
    print(f"\ntimeline (slices of {width * 1000:.0f} ms from the first sample; CPU ms: UI | workers, top stages):")
    slices = collections.defaultdict(lambda: [0, 0, collections.Counter(), collections.Counter()])
    for t, period, frames, when in samples:
        sl = slices[int((when - start) / width)]
        ui_side = t == main_tid
        sl[0 if ui_side else 1] += period
        sl[2 if ui_side else 3][stage_of(frames)] += period
    for k in sorted(slices):
        u, w, us, ws = slices[k]
        top = lambda c: ", ".join(f"{n} {ms(v):.0f}" for n, v in c.most_common(3))
        print(f"  {k * width:6.2f} s  UI {ms(u):5.0f} [{top(us)}] | workers {ms(w):6.0f} [{top(ws)}]")
    return 0


if __name__ == "__main__":
    sys.exit(main())
