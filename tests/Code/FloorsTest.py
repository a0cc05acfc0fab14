#!/usr/bin/python3
"""The areas of Public/Code include only down. Every #include "..." of a .h or
.cpp there is resolved to the area owning the header; an include of an area
on a higher floor than the includer's fails, naming the file, the line, the
include and both floors. The floors, and the owners of headers without a .cpp
of their name, are read from Public/Code/floors.txt. The event-loop rule
(EventLoopsTest.sh) runs too, and every source file of Public/ must be in its
library's source list, so this one test guards the shape of the code."""

import os
import re
import subprocess
import sys

OUTSIDE = "Foundation"  # an owner that is another library: no floor

root = os.path.abspath(sys.argv[1])
code = os.path.join(root, "Public", "Code")
include_root = os.path.join(code, "include")
floors_file = os.path.join(code, "floors.txt")
errors = []


def read_floors():
    names, floors, owners = [], {}, {}
    with open(floors_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "floor" and len(words) >= 3:
                names.append(words[1])
                for area in words[2:]:
                    floors[area] = len(names) - 1
            elif words[0] == "header" and len(words) == 3:
                owners[words[1]] = words[2]
            else:
                sys.exit(f"floors.txt:{number}: neither 'floor NAME AREA...' nor 'header FILE OWNER'")
    return names, floors, owners


names, floors, owners = read_floors()
areas = sorted(d for d in os.listdir(code) if os.path.isdir(os.path.join(code, d)) and d != "include")
for area in areas:
    if area not in floors:
        errors.append(f"floors.txt: the area {area} stands on no floor")
for area, floor in floors.items():
    if area not in areas:
        errors.append(f"floors.txt: the floor {names[floor]} names {area}, which is no area folder")

# Files of the area folders, by name, and every file to read with its area.
in_areas = {}
sources = []
for area in areas:
    for folder, _, files in os.walk(os.path.join(code, area)):
        for name in files:
            if name.endswith((".h", ".cpp")):
                in_areas.setdefault(name, set()).add(area)
                sources.append((os.path.join(folder, name), area))

public = {}  # "Library/Header.h" -> path
for library in sorted(os.listdir(include_root)):
    for name in sorted(os.listdir(os.path.join(include_root, library))):
        if name.endswith(".h"):
            public[f"{library}/{name}"] = os.path.join(include_root, library, name)


def owner_of_public(name):
    stem = name[:-2]
    if name in owners:
        return owners[name]
    if stem + ".cpp" in in_areas:
        return sorted(in_areas[stem + ".cpp"])[0]
    parts = {a for f, found in in_areas.items() if f.startswith(stem + "+") and f.endswith(".cpp")
             for a in found}
    return parts.pop() if len(parts) == 1 else None


for name, owner in owners.items():
    if owner != OUTSIDE and owner not in floors:
        errors.append(f"floors.txt: header {name} belongs to {owner}, which stands on no floor")
    if name not in in_areas and not any(key.endswith("/" + name) for key in public):
        errors.append(f"floors.txt: header {name} is no header of Public/Code; drop its line")

for key, path in public.items():
    owner = owner_of_public(os.path.basename(key))
    if owner is None:
        errors.append(f"include/{key}: no .cpp of its name and no 'header' line in floors.txt")
    elif owner != OUTSIDE:
        sources.append((path, owner))


def owner_of_include(target, folder, area):
    """The area owning an included header; None for another library's."""
    if target in public:
        return owner_of_public(os.path.basename(target))
    if "/" in target:
        return None
    if target in owners:
        return owners[target]
    if os.path.exists(os.path.join(folder, target)):
        return area
    found = in_areas.get(target)
    return sorted(found)[0] if found else None


include_line = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
for path, area in sorted(sources):
    folder = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = include_line.match(line)
            if not match:
                continue
            target = owner_of_include(match.group(1), folder, area)
            if target in (None, OUTSIDE, area) or target not in floors or area not in floors:
                continue
            if floors[target] > floors[area]:
                errors.append(f"{os.path.relpath(path, root)}:{number}: includes \"{match.group(1)}\" "
                              f"of {target} ({names[floors[target]]} floor) from {area} "
                              f"({names[floors[area]]} floor)")

# The two libraries list their sources: a file in their folders but in no
# list would silently stay out of the build.
for library in ("Code", "Foundation"):
    base = os.path.join(root, "Public", library)
    with open(os.path.join(base, "CMakeLists.txt"), encoding="utf-8") as f:
        listed = set(re.findall(r"[\w+\-/]+\.(?:cpp|h)\b", f.read()))
    for folder, _, files in os.walk(base):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), base)
            if name.endswith((".h", ".cpp")) and relative not in listed and relative != "main.cpp":
                errors.append(f"Public/{library}/{relative}: in no source list of its CMakeLists.txt")

for error in errors:
    print(error, file=sys.stderr)
if errors:
    print(f"{len(errors)} faults in the shape of Public/", file=sys.stderr)

loops = subprocess.run(["/bin/sh", os.path.join(os.path.dirname(__file__), "EventLoopsTest.sh"), root])
sys.exit(1 if errors or loops.returncode else 0)
