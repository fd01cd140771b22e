#!/usr/bin/env python3
"""Checks the layers of src/ from the includes of every source file, both forms ("..." and <...>).

Each layer folder src/<layer>/ holds the folders its library builds; a folder is named by its
path below the layer folder (stats/agreement, platform/qt). The build already refuses an include
that runs upward to another layer (the header is not on the library's include path); this check
adds the rules inside a layer and between folders of one layer:

  - every include of a project header names a folder that the RULES below allow;
  - Qt headers only in platform/qt and the desktop program's main;
  - no circle between folders (prints the folder-to-folder include matrix with --matrix);
  - docs/architecture.md names every folder of src/ (as `src/<layer>/<folder>/`).

Prints every include that breaks a rule; exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")

# Bottom first: each folder with the folders it may include besides its own. A rule that
# names a header (platform/surface.h) allows that header only.
RULES = {
    "core": [],
    "paths": ["core"],
    "worksheet": ["core"],
    "import": ["core", "worksheet"],
    "stats/kernels": ["core"],
    # The pair statistics take their line's limits from the jackknife of the Deming line.
    "stats": ["core", "worksheet", "import", "stats/kernels",
              "stats/agreement/deming_jackknife.h"],
    "stats/agreement": ["core", "worksheet", "stats", "stats/kernels"],
    "platform": ["core"],
    "report": ["core", "paths", "worksheet", "import", "stats", "stats/kernels",
               "stats/agreement"],
    "plot": ["core", "paths", "worksheet", "import", "stats", "stats/kernels",
             "stats/agreement", "platform/surface.h"],
    "resources": ["core", "platform"],
    "selection": ["core", "worksheet", "platform", "resources"],
    "app": ["core", "paths", "worksheet", "import", "stats", "stats/kernels", "stats/agreement",
            "platform", "plot", "report", "resources", "selection"],
    "platform/qt": ["core", "paths", "platform"],
    "batch": ["core", "paths", "worksheet", "import", "stats", "stats/kernels",
              "stats/agreement", "platform", "plot", "report", "resources", "selection", "app",
              "platform/qt"],
    "velmora": ["core", "paths", "platform", "resources", "app", "platform/qt"],
}
QT_FOLDERS = {"platform/qt", "velmora"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def project_folders():
    """Maps each folder of the project (by its name below its layer) to its layer folder."""
    folders = {}
    for layer in sorted(os.listdir(SRC)):
        layer_dir = os.path.join(SRC, layer)
        if not os.path.isdir(layer_dir):
            continue
        for here, _, files in os.walk(layer_dir):
            if any(f.endswith((".h", ".cpp")) for f in files):
                folders[os.path.relpath(here, layer_dir)] = layer
    return folders


def folder_of(include, folders):
    """The project folder an include names (the longest that matches), or None."""
    parts = include.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in folders:
            return name
        parts.pop()
    return None


def find_circle(edges):
    """A circle of folders in the include graph, as a list, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    folders = project_folders()
    problems = []
    for folder in sorted(folders):
        if folder not in RULES:
            problems.append(f"layers: src/{folders[folder]}/{folder} has no rule in "
                            "scripts/test-layers.py")
    matrix = {}
    for folder, layer in sorted(folders.items()):
        folder_dir = os.path.join(SRC, layer, folder)
        allowed = RULES.get(folder, [])
        for name in sorted(os.listdir(folder_dir)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder_dir, name)
            shown = os.path.relpath(path, ROOT)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(2)
                    if re.match(r"Q[A-Za-z]*(/.*)?$", target) and folder not in QT_FOLDERS:
                        problems.append(f"layers: {shown}:{number} includes Qt outside "
                                        "platform/qt")
                        continue
                    target_folder = folder_of(target, folders)
                    if target_folder is None:
                        continue
                    if target_folder != folder:
                        matrix.setdefault(folder, {}).setdefault(target_folder, 0)
                        matrix[folder][target_folder] += 1
                    if (target_folder != folder and target_folder not in allowed
                            and target not in allowed):
                        problems.append(f"layers: {shown}:{number} includes {target}, which "
                                        f"{folder}/ may not use")
    with open(os.path.join(ROOT, "docs", "architecture.md"), encoding="utf-8") as doc:
        architecture = doc.read()
    for folder, layer in sorted(folders.items()):
        if f"`src/{layer}/{folder}/`" not in architecture:
            problems.append(f"layers: docs/architecture.md does not name src/{layer}/{folder}/")
    circle = find_circle({a: set(b) for a, b in matrix.items()})
    if circle:
        problems.append("layers: folders include each other in a circle: " +
                        " -> ".join(circle))
    if "--matrix" in sys.argv:
        print_matrix(matrix, [f for f in RULES if f in folders])
    for problem in problems:
        print(problem)
    if not problems:
        print("layers: no include runs upward, no circle between folders")
    return 1 if problems else 0


def print_matrix(matrix, order):
    """Rows include columns; each cell counts the includes."""
    width = max(len(f) for f in order)
    short = [f.split("/")[-1][:5] for f in order]
    print(" " * width + " " + " ".join(f"{s:>5}" for s in short))
    for row in order:
        cells = [matrix.get(row, {}).get(col, 0) for col in order]
        print(f"{row:<{width}} " + " ".join(f"{c if c else '.':>5}" for c in cells))


if __name__ == "__main__":
    sys.exit(main())
