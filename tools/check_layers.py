"""Checks that the engine's folders depend on each other one way, ground up.

Each folder of src/ may include headers of its own and of the folders listed for it below; only
the script layer (all pybind11 code) may include pybind11 or Python.h, so that the engine runs
and is tested without an interpreter. No header may reach itself through the headers it includes.

Usage: python3 tools/check_layers.py [SOURCE_DIR]   (src/ of the repository by default)
Prints one line per fault and exits with 1 when there is any.
"""
import pathlib
import re
import sys

# Ground up: a folder may include itself and what is listed for it, nothing above it.
LAYERS = {
    "base": [],
    "maths": ["base"],
    "graphics": ["base", "maths"],
    "core": ["base", "maths", "graphics"],
    "input": ["base", "maths", "graphics", "core"],
    "terrain": ["base", "maths", "graphics", "core", "input"],
    "ui": ["base", "maths", "graphics", "core", "input"],
    "audio": ["base", "maths", "graphics", "core"],
    "units": ["base", "maths", "graphics", "core", "input", "terrain", "audio"],
    "net": ["base", "maths", "graphics", "core"],
    "script": ["base", "maths", "graphics", "core", "input", "terrain", "ui", "audio", "units", "net"],
}
INTERPRETER_LAYERS = {"script"}
INTERPRETER_HEADERS = re.compile(r"^(pybind11/|Python\.h$)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp"}


def includes(path):
    """(line number, quoted?, header) for each #include of the file."""
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1) == '"', match.group(2)


def check(source_dir):
    source_dir = pathlib.Path(source_dir)
    faults = []
    graph = {}
    files = sorted(p for p in source_dir.rglob("*") if p.suffix in SOURCE_SUFFIXES)
    for path in files:
        relative = path.relative_to(source_dir).as_posix()
        folder = relative.split("/")[0]
        where = f"src/{relative}"
        if folder not in LAYERS:
            faults.append(f"{where}: folder '{folder}' has no place in the layers")
            continue
        allowed = {folder, *LAYERS[folder]}
        graph[relative] = []
        for number, quoted, header in includes(path):
            if INTERPRETER_HEADERS.match(header) and folder not in INTERPRETER_LAYERS:
                faults.append(f"{where}:{number}: includes <{header}>: only the script layer may include the interpreter")
            if not quoted:
                continue
            target_folder = header.split("/")[0]
            if "/" not in header or target_folder not in LAYERS:
                continue
            if target_folder not in allowed:
                faults.append(f"{where}:{number}: includes \"{header}\": {folder}/ may not include {target_folder}/")
            if (source_dir / header).exists():
                graph[relative].append(header)
    faults += [f"include circle: {' -> '.join(circle)}" for circle in circles(graph)]
    return faults


def circles(graph):
    """One circle for each strongly connected group of files that include each other."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(start):
        # Tarjan's algorithm, iterative so that a deep include chain cannot overflow the stack.
        work = [(start, iter(graph.get(start, [])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            for child in children:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph.get(child, []))))
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    if len(group) > 1 or node in graph.get(node, []):
                        found.append(sorted(group) + [sorted(group)[0]])

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main(argv):
    source_dir = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = check(source_dir)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s); the rule is in tools/check_layers.py and the README's Layout table")
        return 1
    print("layers: every include runs down, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
