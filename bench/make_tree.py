#!/usr/bin/env python3
"""Builds a reproducible folder tree for the duplicate-scan benchmark.

The tree holds unique files, sets of 2-5 identical copies spread over different folders,
same-size pairs that differ only in one byte in the middle (or near the start), a few
multi-megabyte files, small and oddly named files that the scan's filters leave out, and
empty folders (some nested). Sizes are mostly 9-450 KB. The same seed gives the same tree.

usage: make_tree.py [--files N] [--seed S] FOLDER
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
    ap.add_argument("folder")
    args = ap.parse_args()
    if args.files < 100:
        ap.error("--files must be at least 100")
    root = os.path.abspath(args.folder)
    if os.path.exists(root) and os.listdir(root):
        ap.error(f"{root} exists and is not empty")
    rng = random.Random(args.seed)

    n_folders = max(10, args.files // 60)
    folders = []
    for i in range(n_folders):
        depth = rng.randint(1, 3)
        parts = [f"d{rng.randrange(n_folders // 4 + 1):03d}" for _ in range(depth - 1)] + [f"f{i:04d}"]
        folders.append(os.path.join(*parts))

    files = []  # (folder, name, bytes)
    serial = [0]

    def name(ext=None):
        serial[0] += 1
        return f"file{serial[0]:06d}{ext or rng.choice(KNOWN)}"

    def add(content, ext=None, folder=None):
        files.append((folder or rng.choice(folders), name(ext), content))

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

    for folder, fname, content in files:
        path = os.path.join(root, folder, fname)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
    # Empty folders: some alone, some nested inside other empty folders.
    for i in range(max(5, args.files // 500)):
        base = os.path.join(root, rng.choice(folders), f"empty{i:03d}")
        if i % 3 == 0:
            base = os.path.join(base, "inner", "innermost")
        os.makedirs(base, exist_ok=True)
    total = sum(len(c) for _, _, c in files)
    print(f"files={len(files)} bytes={total} folders={n_folders}", file=sys.stderr)


if __name__ == "__main__":
    main()
