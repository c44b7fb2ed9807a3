#!/usr/bin/env python3
"""The include lines between the engine's folders, by layer: every include of a header in a folder above
the includer's is listed. engine/README.md, "Layers", draws the layers and explains each pair of folders
whose includes run up ("- `scene/` -> `actions/`: ..."). Exits 1 when the code and the README disagree: an
upward pair the README does not explain, one it explains that the code no longer has, or a picture whose
layers are not these in this order.

Usage: tools/engine_layers.py [--all]   (--all lists every edge between folders, not only the upward ones)
"""
import pathlib
import re
import sys

# Bottom to top. "engine" is the engine's face (engine/engine.h and the running engine's chain beside it):
# it names the services and includes only base/. backend/ stands outside, above all.
LAYERS = ["base", "assets", "engine", "scene", "actions", "input", "particles", "render", "audio", "net",
          "store", "host", "driver"]

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"engine/([^"]+)"')
EXPLAINED = re.compile(r"^- `(\w+)/` -> `(\w+)/`:")
PICTURED = re.compile(r"^  (\w+)(/|\.h)\s")


def readme_layers():
    """The pairs the README explains, and the layers of its picture from the bottom up."""
    text = (ROOT / "engine" / "README.md").read_text()
    section = text[text.index("## Layers"):]
    section = section[:section.index("\n## ", 1)]
    explained = {m.groups() for m in map(EXPLAINED.match, section.splitlines()) if m}
    picture = section[section.index("```") + 3:]
    picture = picture[:picture.index("```")]
    pictured = [m.group(1) for m in map(PICTURED.match, picture.splitlines()) if m]
    return explained, pictured[::-1]


def folder(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return "engine" if len(parts) == 1 else parts[0]


def main():
    show_all = "--all" in sys.argv[1:]
    edges = {}
    for path in sorted((ROOT / "engine").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(ROOT / "engine").as_posix()
        source = folder(relative)
        if source == "backend":
            continue
        for line in path.read_text().splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            target = folder(match.group(1))
            if target != source:
                edges.setdefault((source, target), []).append(f"{relative} -> {match.group(1)}")
    unknown = {f for pair in edges for f in pair if f not in LAYERS}
    if unknown:
        print("folders with no layer:", ", ".join(sorted(unknown)))
        return 1
    upward = {pair: lines for pair, lines in edges.items() if LAYERS.index(pair[1]) > LAYERS.index(pair[0])}
    lines = sum(len(v) for v in edges.values())
    print(f"{len(edges)} folder pairs ({lines} include lines) between the engine's folders; "
          f"{len(upward)} pairs ({sum(len(v) for v in upward.values())} lines) run upward")
    explained, pictured = readme_layers()
    for pair in sorted(edges if show_all else upward, key=lambda p: (LAYERS.index(p[0]), LAYERS.index(p[1]))):
        mark = "   " if pair not in upward else "UP " if pair in explained else "UP, NOT EXPLAINED "
        print(f"{mark}{pair[0]} -> {pair[1]}")
        for include in edges[pair]:
            print(f"      {include}")
    failed = False
    for pair in sorted(explained - set(upward)):
        print(f"engine/README.md explains {pair[0]} -> {pair[1]}, which no include runs up any more")
        failed = True
    if pictured != LAYERS:
        print(f"engine/README.md draws the layers {' < '.join(pictured)}; they are {' < '.join(LAYERS)}")
        failed = True
    return 1 if failed or set(upward) - explained else 0


if __name__ == "__main__":
    sys.exit(main())
