#!/usr/bin/env python3
"""Fails on two coroutine patterns that corrupt memory with this toolchain.

1. A temporary made with braces (T{...}) or a lambda that captures by value, written inside a
   co_await expression: GCC 12 destroys such a temporary twice. Name it first:
       auto work = [path] { ... };  co_await RunOnWorker(std::move(work));
       Awaiter awaiter{state};      co_await awaiter;
2. A coroutine lambda with captures that is called at once ([&]() -> Task<T> {...}()): the
   closure dies at the end of the statement while the coroutine still uses its captures.
   Keep the closure in a variable that outlives the coroutine.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
lambda_intro = re.compile(r"\[([^\[\]]*)\]\s*(\(|\{|mutable\b|->)")
brace_temp = re.compile(r"(?<![\w>])(?:[A-Za-z_]\w*(?:::\w+)*)(?:<[^;(){}]*>)?\s*\{")
not_types = {"mutable", "noexcept", "const", "return", "co_return", "else", "do", "try"}
coroutine_lambda = re.compile(r"\[([^\[\]]*)\]\s*(?:\([^()]*\))?\s*(?:mutable\s*)?->\s*(?:Platform::)?(?:Task\b|FireAndForget\b)")


def by_value(captures: str) -> bool:
    for c in (p.strip() for p in captures.split(",")):
        if c and not c.startswith("&") and c not in ("this", "*this"):
            return True
    return False


def strip_comments_and_strings(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', lambda m: '""' + "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def line_of(text: str, pos: int) -> int:
    return text.count("\n", 0, pos) + 1


def preceded_by_arrow(segment: str, pos: int) -> bool:
    return re.search(r"->\s*$", segment[:pos]) is not None


failures = []
files = [p for pattern in ("src/**/*.cpp", "src/**/*.h", "tests/**/*.cpp", "tests/**/*.h", "bench/**/*.cpp")
         for p in root.glob(pattern)]
for path in sorted(set(files)):
    text = strip_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))
    rel = path.relative_to(root)
    for m in re.finditer(r"\bco_await\b", text):
        end = text.find(";", m.end())
        segment = text[m.end(): end if end >= 0 else len(text)]
        for lam in lambda_intro.finditer(segment):
            if by_value(lam.group(1)):
                failures.append(f"{rel}:{line_of(text, m.start())}: lambda [{lam.group(1)}] captured by value inside co_await")
        for t in brace_temp.finditer(segment):
            name = t.group(0).rstrip("{ \t\n")
            if name in not_types or preceded_by_arrow(segment, t.start()):
                continue
            failures.append(f"{rel}:{line_of(text, m.start())}: temporary {name}{{...}} inside co_await")
    for lam in coroutine_lambda.finditer(text):
        if not lam.group(1).strip():
            continue
        body = text.find("{", lam.end())
        depth, i = 0, body
        while 0 <= i < len(text):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    break
            i += 1
        if i >= 0 and re.match(r"\s*\(", text[i + 1:]):
            failures.append(f"{rel}:{line_of(text, lam.start())}: coroutine lambda [{lam.group(1)}] called at once; keep the closure alive")
if failures:
    print("\n".join(failures))
    print(f"{len(failures)} coroutine hazard(s)")
    sys.exit(1)
print("no coroutine temporaries or short-lived coroutine lambdas found")
