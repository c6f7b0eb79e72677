#!/usr/bin/env python3
"""Builds a reproducible folder tree for the duplicate-scan benchmark.

The tree holds unique files, sets of 2-5 identical copies spread over different folders,
same-size pairs that differ only in one byte in the middle (or near the start), a few
multi-megabyte files, small and oddly named files that the scan's filters leave out, and
empty folders (some nested). Sizes are mostly 9-450 KB. The same seed gives the same tree.

Other shapes (--shape) stress one part of the scan each:
  mixed      the tree above (default)
  uniform    sizes --min-kb to --max-kb, a --dups share of the files copies of others
  one-size   every file --size bytes; --pairs identical pairs, the rest unique
  share      a --share of the files --size bytes (unique), the rest uniform; --dups applies
  large      --files files of --min-mb to --max-mb, every other one copied once
  deep       uniform files spread over chains of --depth nested folders
  names      sizes --min-kb to --max-kb written as holes (no data blocks: for the name, size and
             name-and-size criteria, which never read content), a --same-names share of them
             named like an earlier file of another folder, half of those of its size too
--hardlinks K adds K hard links to files already in the tree (any shape).

usage: make_tree.py [--files N] [--seed S] [--shape SHAPE] [options] FOLDER
"""
import argparse
import os
import random
import sys

KNOWN = [".jpg", ".jpeg", ".png", ".gif", ".tiff", ".bmp", ".mp3", ".wav", ".flac", ".m4a",
         ".mp4", ".mkv", ".mov", ".pdf", ".docx", ".xlsx", ".epub", ".odt", ".zip", ".7z",
         ".tar", ".gz", ".iso"]
OTHER = [".txt", ".dat", ".log"]


def size_kb(rng, low=9, high=450):
    # Log-uniform between low and high kilobytes, at byte granularity.
    return int(1024 * low * (high / low) ** rng.random())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=20240305)
    ap.add_argument("--shape", default="mixed", choices=["mixed", "uniform", "one-size", "share", "large", "deep", "names"])
    ap.add_argument("--min-kb", type=float, default=9)
    ap.add_argument("--max-kb", type=float, default=64)
    ap.add_argument("--dups", type=float, default=0.0, help="share of files that are copies of another")
    ap.add_argument("--size", type=int, default=10000, help="the one size of one-size and share")
    ap.add_argument("--share", type=float, default=0.5, help="share of files of --size (share)")
    ap.add_argument("--pairs", type=int, default=0, help="identical pairs among the one-size files")
    ap.add_argument("--min-mb", type=int, default=100)
    ap.add_argument("--max-mb", type=int, default=400)
    ap.add_argument("--depth", type=int, default=40)
    ap.add_argument("--hardlinks", type=int, default=0)
    ap.add_argument("--same-names", type=float, default=0.2, help="share of files named like another (names)")
    ap.add_argument("folder")
    args = ap.parse_args()
    if args.files < (1 if args.shape == "large" else 100):
        ap.error("--files is too small for this shape")
    root = os.path.abspath(args.folder)
    if os.path.exists(root) and os.listdir(root):
        ap.error(f"{root} exists and is not empty")
    rng = random.Random(args.seed)
    if args.shape != "mixed":
        shaped(args, root, rng)
        return

    n_folders = max(10, args.files // 60)
    folders = []
    for i in range(n_folders):
        depth = rng.randint(1, 3)
        parts = [f"d{rng.randrange(n_folders // 4 + 1):03d}" for _ in range(depth - 1)] + [f"f{i:04d}"]
        folders.append(os.path.join(*parts))

    # Each file is written as soon as it is drawn, so a tree of a million files needs no more
    # memory than its largest file.
    counts = {"files": 0, "bytes": 0}
    serial = [0]

    def name(ext=None):
        serial[0] += 1
        return f"file{serial[0]:06d}{ext or rng.choice(KNOWN)}"

    def add(content, ext=None, folder=None):
        folder = folder or rng.choice(folders)
        path = os.path.join(root, folder, name(ext))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        counts["files"] += 1
        counts["bytes"] += len(content)

    budget = args.files
    # Sets of identical copies, each copy in its own folder (about 22 % of the files).
    while budget > args.files * 0.78:
        k = rng.randint(2, 5)
        data = rng.randbytes(size_kb(rng))
        ext = rng.choice(KNOWN)
        for folder in rng.sample(folders, k):
            add(data, ext, folder)
        budget -= k
    # Same-size pairs that differ in a single byte, mostly in the middle (about 6 %).
    while budget > args.files * 0.72:
        data = bytearray(rng.randbytes(size_kb(rng)))
        other = bytearray(data)
        pos = len(data) // 2 if rng.random() < 0.8 else rng.randrange(2048)
        other[pos] ^= 0xFF
        add(bytes(data))
        add(bytes(other))
        budget -= 2
    # A few large files, some of them copied.
    for i in range(max(2, args.files // 2000)):
        data = rng.randbytes(rng.randint(2, 8) * 1024 * 1024 + rng.randrange(4096))
        add(data)
        if i % 2 == 0:
            add(data)
        budget -= 2 if i % 2 == 0 else 1
    # Files the content scan leaves out: small ones (8192 bytes or less) and other extensions,
    # with copies, so a scan that admits them would report extra sets.
    for _ in range(max(4, args.files // 200)):
        small = rng.randbytes(rng.randint(1, 8192))
        add(small)
        add(small)
        other = rng.randbytes(size_kb(rng))
        ext = rng.choice(OTHER)
        add(other, ext)
        add(other, ext)
        budget -= 4
    # Unique files for the rest.
    while budget > 0:
        add(rng.randbytes(size_kb(rng)))
        budget -= 1

    # Empty folders: some alone, some nested inside other empty folders.
    for i in range(max(5, args.files // 500)):
        base = os.path.join(root, rng.choice(folders), f"empty{i:03d}")
        if i % 3 == 0:
            base = os.path.join(base, "inner", "innermost")
        os.makedirs(base, exist_ok=True)
    print(f"files={counts['files']} bytes={counts['bytes']} folders={n_folders}", file=sys.stderr)


def shaped(args, root, rng):
    n = args.files
    n_folders = max(10, n // 100)
    if args.shape == "deep":
        chains = max(1, n_folders // args.depth)
        folders = [os.path.join(*[f"c{c:03d}"] + [f"l{i:02d}" for i in range(d + 1)])
                   for c in range(chains) for d in range(args.depth)]
    else:
        folders = [os.path.join(f"d{i % 37:02d}", f"f{i:05d}") for i in range(n_folders)]
    written = []
    serial = [0]

    def write(data, folder=None):
        serial[0] += 1
        path = os.path.join(root, folder or rng.choice(folders), f"file{serial[0]:07d}{rng.choice(KNOWN)}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        written.append(path)

    def uniform(count, dups):
        copies = int(count * dups)
        originals = []  # paths: the copies are read back from the disk, not held in memory
        for _ in range(count - copies):
            data = rng.randbytes(int(1024 * rng.uniform(args.min_kb, args.max_kb)))
            write(data)
            if len(originals) < copies:
                originals.append(written[-1])
        for i in range(copies):
            if originals:
                with open(originals[i % len(originals)], "rb") as f:
                    write(f.read())
            else:
                write(rng.randbytes(10000))

    if args.shape in ("uniform", "deep"):
        uniform(n, args.dups)
    elif args.shape == "names":
        names = []  # (name, folder, size) of the files written so far
        for i in range(n):
            size = int(1024 * rng.uniform(args.min_kb, args.max_kb))
            if names and rng.random() < args.same_names:
                taken, folder_of, size_of = names[rng.randrange(len(names))]
                if rng.random() < 0.5:
                    size = size_of
                folder = rng.choice(folders)
                while folder == folder_of and len(folders) > 1:
                    folder = rng.choice(folders)
            else:
                taken, folder = f"file{i:07d}{rng.choice(KNOWN)}", rng.choice(folders)
                names.append((taken, folder, size))
            path = os.path.join(root, folder, taken)
            if os.path.exists(path):  # the same name drawn twice for one folder: a new name
                path = os.path.join(root, folder, f"file{i:07d}{os.path.splitext(taken)[1]}")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.truncate(size)
            written.append(path)
    elif args.shape == "one-size":
        for _ in range(min(args.pairs, n // 2)):
            data = rng.randbytes(args.size)
            write(data)
            write(data)
        for _ in range(n - 2 * min(args.pairs, n // 2)):
            write(rng.randbytes(args.size))
    elif args.shape == "share":
        same = int(n * args.share)
        for _ in range(same):
            write(rng.randbytes(args.size))
        uniform(n - same, args.dups)
    elif args.shape == "large":
        for i in range(n):
            length = rng.randint(args.min_mb, args.max_mb) * 1024 * 1024 + rng.randrange(4096)
            chunk = rng.randbytes(1 << 20)
            for copy in range(2 if i % 2 == 0 else 1):
                serial[0] += 1
                path = os.path.join(root, rng.choice(folders), f"big{serial[0]:03d}.iso")
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    # Each MiB differs by its index, so the content is not periodic.
                    for k in range(length >> 20):
                        f.write(k.to_bytes(8, "little") + chunk[8:])
                    f.write(chunk[: length & ((1 << 20) - 1)])
                written.append(path)
    for i in range(min(args.hardlinks, len(written))):
        target = written[rng.randrange(len(written))]
        link = os.path.join(root, rng.choice(folders), f"link{i:06d}{os.path.splitext(target)[1]}")
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.link(target, link)
    print(f"shape={args.shape} files={len(written)} links={args.hardlinks} folders={len(folders)}", file=sys.stderr)


if __name__ == "__main__":
    main()
