#!/usr/bin/env python3
"""Fails when a lambda that captures by value is written inside a co_await expression.

GCC 12 destroys such a closure twice (its captures are freed twice), so the lambda must be
named before the co_await:  auto work = [path] { ... };  co_await RunOnWorker(std::move(work));
Capturing only by reference or `this` is safe, as are named lambdas.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
intro = re.compile(r"\[([^\[\]]*)\]\s*(\(|\{|mutable\b|->)")


def by_value(captures: str) -> bool:
    for c in (p.strip() for p in captures.split(",")):
        if c and not c.startswith("&") and c not in ("this", "*this"):
            return True
    return False


def strip_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


failures = []
for path in sorted(list(root.glob("src/**/*.[ch]pp")) + list(root.glob("src/**/*.h")) +
                   list(root.glob("tests/**/*.[ch]pp")) + list(root.glob("tests/**/*.h")) +
                   list(root.glob("bench/**/*.[ch]pp"))):
    text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    for m in re.finditer(r"\bco_await\b", text):
        end = text.find(";", m.end())
        segment = text[m.end(): end if end >= 0 else len(text)]
        for lam in intro.finditer(segment):
            if by_value(lam.group(1)):
                line = text.count("\n", 0, m.start()) + 1
                failures.append(f"{path.relative_to(root)}:{line}: lambda [{lam.group(1)}] captured by value inside co_await")
if failures:
    print("\n".join(failures))
    print(f"{len(failures)} lambda(s) to name before their co_await")
    sys.exit(1)
print("no lambda with by-value captures inside a co_await expression")
