#!/usr/bin/env python3
"""Every text key the program looks up exists in resources/Strings/en-US/Resources.json.

A missing key shows the user an empty text. The sources and the JSON are read as they are
now, so keys added or renamed anywhere are checked without a list to keep up to date.

Keys are found where the program looks them up:
- QML: Texts.text("Key"). A file that also calls Texts.text with a computed argument (a
  model entry) takes its keys from literals beside it, so there every capitalised literal
  ending in "Text" (["ByName", "SortByNameText"], key: "MenuAudioText") is a key too.
- C++: GetResourceString(...), Resources::GetString(...) and a page's Text("Key") helper,
  with a literal or a Constants name as the argument.
- Constants.h: every constant named *_TEXT and every one whose value ends in "Text" (the
  dialog services receive these as arguments and look them up later).
"""
import json
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
src = root / "src"
keys = set(json.loads((root / "resources/Strings/en-US/Resources.json").read_text(encoding="utf-8-sig")))

constants_text = (src / "Shared/Constants.h").read_text(encoding="utf-8")
constants = dict(re.findall(r'inline constexpr const char\* ([A-Z0-9_]+) = "([^"]*)";', constants_text))

used = []  # (key, where)


def where(path, text, offset):
    return f"{path.relative_to(root)}:{text.count(chr(10), 0, offset) + 1}"


for name, value in constants.items():
    if name.endswith("_TEXT") or value.endswith("Text"):
        line = constants_text[: constants_text.index(f" {name} = ")].count("\n") + 1
        used.append((value, f"src/Shared/Constants.h:{line} ({name})"))

for path in sorted(src.rglob("*.qml")):
    text = path.read_text(encoding="utf-8")
    for m in re.finditer(r'Texts\.text\(\s*"([^"]+)"\s*\)', text):
        used.append((m.group(1), where(path, text, m.start())))
    if re.search(r'Texts\.text\(\s*[^"\s)]', text):
        for m in re.finditer(r'"([A-Z][A-Za-z0-9]*Text)"', text):
            used.append((m.group(1), where(path, text, m.start())))

lookup = re.compile(r'(?:GetResourceString|Resources::GetString|\bText)\(\s*'
                    r'(?:"([^"]+)"|(?:(?:Shared::)?Constants|\bC)::([A-Z0-9_]+))\s*\)')
for path in sorted(list(src.rglob("*.cpp")) + list(src.rglob("*.h"))):
    text = path.read_text(encoding="utf-8")
    for m in lookup.finditer(text):
        literal, constant = m.groups()
        if constant is not None:
            if constant not in constants:
                used.append((f"<unknown constant {constant}>", where(path, text, m.start())))
                continue
            literal = constants[constant]
        used.append((literal, where(path, text, m.start())))

missing = [(key, at) for key, at in used if key not in keys]
for key, at in missing:
    print(f"{at}: text key '{key}' is not in resources/Strings/en-US/Resources.json")
if not used:
    print("no text key lookups found: the patterns no longer match the sources")
    sys.exit(1)
sys.exit(1 if missing else 0)
