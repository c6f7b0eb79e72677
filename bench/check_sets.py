#!/usr/bin/env python3
"""Independent check of a content scan: groups the files a kind admits by SHA-256.

Admitted: extension (case-insensitive) in the given list and size above the floor (8192
bytes, the content scan's floor without a size filter). Prints the sets in the same form as
velmora-bench --sets (full paths, one per line, a blank line after each set), with sets and
their members sorted, so two outputs can be compared after the same sorting.

usage: check_sets.py [--min-size N] [--ext .a,.b,...] FOLDER... > sets.txt
"""
import argparse
import hashlib
import os
import sys

ALL = (".jpg .jpeg .png .gif .heif .tiff .tif .bmp .mp3 .wav .wma .m4a .flac .aac .asx .asf .midi "
       ".mp4 .avi .vob .mkv .flv .3gp .mov .wmv .azw .azw3 .pdf .doc .docx .rtf .odt .ods .djvu .xls "
       ".xlsx .ppt .pptx .mobi .epub .rar .zip .iso .tar .gz .7z .cab .dmg").split()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--min-size", type=int, default=8192)
    ap.add_argument("--ext", default=",".join(ALL))
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()
    exts = {e.lower() for e in args.ext.split(",") if e}
    groups = {}
    for top in args.folders:
        for dirpath, _, names in os.walk(top):
            for n in names:
                p = os.path.join(dirpath, n)
                if os.path.splitext(n)[1].lower() not in exts or not os.path.isfile(p):
                    continue
                if os.path.getsize(p) <= args.min_size:
                    continue
                with open(p, "rb") as f:
                    digest = hashlib.file_digest(f, "sha256").hexdigest()
                groups.setdefault(digest, []).append(os.path.abspath(p))
    sets = sorted(sorted(g) for g in groups.values() if len(g) > 1)
    for s in sets:
        sys.stdout.write("\n".join(s) + "\n\n")
    print(f"sets={len(sets)} files={sum(len(s) for s in sets)}", file=sys.stderr)


if __name__ == "__main__":
    main()
