#!/usr/bin/env python3
"""The include lines between the engine's folders, by layer: every include of a header in a folder above
the includer's is listed (engine/README.md explains each one that stays). Exits 1 when there is one.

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
    for pair in sorted(edges if show_all else upward, key=lambda p: (LAYERS.index(p[0]), LAYERS.index(p[1]))):
        mark = "UP " if pair in upward else "   "
        print(f"{mark}{pair[0]} -> {pair[1]}")
        for include in edges[pair]:
            print(f"      {include}")
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
