#!/usr/bin/env python3
"""Checks that every #include between the product folders points down the
layer order, and that no folder reaches another folder's src/ internals.

A folder may include its own headers and the public headers
(<folder>/include/<folder>/...) of the folders it depends on, directly or
through them; anything else is a fault, a peer on the same layer included.
The dependencies are the table below, which mirrors the DEPS of each
folder's CMakeLists.txt; the check also fails when the two disagree or when
a folder declaring a module has no entry in the table.

    check_layering.py <source tree>     check the tree; exit 1 on a fault
    check_layering.py --self-test       run the check on small fixture trees

tests/, bench/ and tools/ are outside the check.
"""

import os
import re
import sys
import tempfile

# Each product folder and the folders it links (its CMake DEPS and
# PRIVATE_DEPS, and any further target_link_libraries of its module).
DEPENDENCIES = {
    "platform": [],
    "androidshim": [],
    "postprocess": ["platform"],
    "exif": ["platform"],
    "registration": ["platform"],
    "scorer": ["platform"],
    "facedetect": ["platform"],
    "smileblink": ["platform", "facedetect"],
    "codec": ["platform", "postprocess"],
    "jpeg": ["platform", "codec"],
    "imageutils": ["platform", "postprocess", "codec", "exif"],
    "engine": ["platform", "scorer", "facedetect", "smileblink", "registration"],
    "app": ["platform", "engine", "postprocess", "androidshim", "exif", "imageutils", "codec", "jpeg"],
}

# Folders that are not part of the product.
OUTSIDE = ("tests", "bench", "tools")

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
MODULE_TOKEN = re.compile(r"\bopta_([a-z]+)\b")


def closures(table):
    """Every folder's dependencies, direct or transitive."""
    result = {}

    def visit(folder, path):
        if folder in result:
            return result[folder]
        if folder in path:
            raise ValueError("dependency cycle: " + " -> ".join(path + [folder]))
        reach = set()
        for dep in table.get(folder, []):
            reach.add(dep)
            reach |= visit(dep, path + [folder])
        result[folder] = reach
        return reach

    for folder in table:
        visit(folder, [])
    return result


def layers(table):
    """Layer of each folder: 0 for a folder without dependencies, else one
    above its highest dependency."""
    result = {}

    def layer(folder):
        if folder not in result:
            deps = table.get(folder, [])
            result[folder] = 1 + max(layer(d) for d in deps) if deps else 0
        return result[folder]

    for folder in table:
        layer(folder)
    return result


def cmake_dependencies(root, folder, known):
    """Product folders named as opta_<folder> in the folder's CMakeLists.txt,
    comments left out; None when the folder has no CMakeLists.txt."""
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.isfile(path):
        return None
    names = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            code = line.split("#", 1)[0]
            for name in MODULE_TOKEN.findall(code):
                if name in known and name != folder:
                    names.add(name)
    return names


def unlisted_modules(root):
    """Top folders outside the table whose CMakeLists.txt declares a module."""
    found = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder, "CMakeLists.txt")
        if folder in DEPENDENCIES or folder in OUTSIDE or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            if any("opta_add_module(" in line.split("#", 1)[0] for line in f):
                found.append(folder)
    return found


def source_files(root, folder):
    for part in ("include", "src"):
        base = os.path.join(root, folder, part)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(dirpath, name)


def owner(root, path):
    """Product folder and part (include/src/other) a path lies in, or None."""
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] not in DEPENDENCIES:
        return None
    return rel[0], (rel[1] if len(rel) > 2 else "")


def resolve(root, folder, including_dir, name):
    """Where an include lands: (folder, part) of the file it names, or None
    for a file outside the product folders (system and generated headers)."""
    first = name.split("/", 1)[0]
    if first in DEPENDENCIES and "/" in name:
        rest = name.split("/", 1)[1]
        if rest.startswith("src/") or rest.startswith("include/"):
            return first, rest.split("/", 1)[0]  # spelled from the tree's root
        return first, "include"
    candidates = [os.path.join(including_dir, name)]
    candidates += [os.path.join(root, folder, part, name) for part in ("src", "include")]
    for path in candidates:
        if os.path.isfile(path):
            return owner(root, os.path.normpath(path))
    if "/" not in name:
        # A bare name found only in another folder's internals reaches them
        # through an include directory that folder does not export.
        for other in sorted(DEPENDENCIES):
            if other != folder and os.path.isfile(os.path.join(root, other, "src", name)):
                return other, "src"
    return None


def check(root):
    """Returns the faults of the tree as sentences, in a stable order."""
    faults = []
    known = set(DEPENDENCIES)
    reach = closures(DEPENDENCIES)
    layer = layers(DEPENDENCIES)
    for folder in unlisted_modules(root):
        faults.append("%s/CMakeLists.txt declares a module but the layer table of check_layering.py"
                      " has no entry for %s" % (folder, folder))
    for folder in sorted(DEPENDENCIES):
        linked = cmake_dependencies(root, folder, known)
        if linked is not None and linked != set(DEPENDENCIES[folder]):
            faults.append(
                "%s/CMakeLists.txt links %s but the layer table of check_layering.py says %s"
                % (folder, sorted(linked), sorted(DEPENDENCIES[folder])))
    for folder in sorted(DEPENDENCIES):
        for path in source_files(root, folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE_LINE.match(line)
                if not m:
                    continue
                target = resolve(root, folder, os.path.dirname(path), m.group(1))
                if target is None or target[0] == folder:
                    continue
                where = "%s:%d: #include \"%s\"" % (os.path.relpath(path, root), number, m.group(1))
                other, part = target
                if part != "include":
                    faults.append("%s reaches the internals of %s/ (only %s/include/ is public)"
                                  % (where, other, other))
                if other in reach[folder]:
                    continue
                if layer[other] > layer[folder]:
                    kind = "upward include"
                elif layer[other] == layer[folder]:
                    kind = "include of a peer"
                else:
                    kind = "include of a folder it does not depend on"
                faults.append("%s: %s (%s, layer %d, includes %s, layer %d)"
                              % (where, kind, folder, layer[folder], other, layer[other]))
    return faults


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    """Runs the check on a clean fixture tree and on one with each kind of
    fault; returns the failures of the self-test."""
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, "platform/include/platform/types.h", "#include <stdint.h>\n")
        write(root, "platform/src/types.cpp", '#include "platform/types.h"\n#include "private.h"\n')
        write(root, "platform/src/private.h", "\n")
        write(root, "codec/include/codec/codec.h", '#include "platform/types.h"\n')
        write(root, "codec/src/codec.cpp", '#include "codec/codec.h"\n#include "codec_internal.h"\n')
        write(root, "codec/src/codec_internal.h", "\n")
        write(root, "jpeg/src/jpeg.cpp", '#include "codec/codec.h"\n#include "generated_table.h"\n')
        write(root, "app/src/bridge.cpp", '#include "jpeg/jpeg.h"\n#include "platform/types.h"\n')
        write(root, "jpeg/CMakeLists.txt", "opta_add_module(opta_jpeg DEPS opta_platform opta_codec)\n")
        clean = check(root)
        if clean:
            failures.append("clean tree reported: %s" % clean)

        faulty = {
            "platform/src/upward.cpp": '#include "codec/codec.h"\n',
            "scorer/src/peer.cpp": '#include "facedetect/detector.h"\n',
            "engine/src/unrelated.cpp": '#include "postprocess/convert.h"\n',
            "jpeg/src/internals.cpp": ' #  include "codec/src/codec_internal.h"\n',
            "jpeg/src/bare.cpp": '#include "codec_internal.h"\n',
            "jpeg/src/relative.cpp": '#include "../../codec/src/codec_internal.h"\n',
            "exif/include/exif/upward.h": "// #include \"app/app.h\"\n#include <app/app.h>\n",
        }
        for rel, text in faulty.items():
            write(root, rel, text)
        write(root, "codec/CMakeLists.txt", "# opta_jpeg is above\nopta_add_module(opta_codec DEPS opta_platform)\n")
        write(root, "support/CMakeLists.txt", "opta_add_module(opta_support DEPS opta_platform)\n")
        write(root, "tests/CMakeLists.txt", "opta_add_module(opta_fixture)\n")
        faults = check(root)
        expected = [
            ("codec/CMakeLists.txt links ['platform']", 1),
            ("support/CMakeLists.txt declares a module", 1),
            ("exif/include/exif/upward.h:2: #include \"app/app.h\": upward include", 1),
            ("engine/src/unrelated.cpp:1: #include \"postprocess/convert.h\": include of a folder it does not depend on", 1),
            ("jpeg/src/bare.cpp:1: #include \"codec_internal.h\" reaches the internals of codec/", 1),
            ("jpeg/src/internals.cpp:1: #include \"codec/src/codec_internal.h\" reaches the internals of codec/", 1),
            ("jpeg/src/relative.cpp:1: #include \"../../codec/src/codec_internal.h\" reaches the internals of codec/", 1),
            ("platform/src/upward.cpp:1: #include \"codec/codec.h\": upward include (platform, layer 0, includes codec, layer 2)", 1),
            ("scorer/src/peer.cpp:1: #include \"facedetect/detector.h\": include of a peer", 1),
        ]
        for text, count in expected:
            found = sum(1 for fault in faults if fault.startswith(text))
            if found != count:
                failures.append("expected %d fault(s) starting %r, found %d" % (count, text, found))
        if len(faults) != sum(count for _, count in expected):
            failures.append("unexpected faults: %s" % faults)
    return failures


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        failures = self_test()
        for failure in failures:
            print("self-test: " + failure)
        print("self-test: %s" % ("FAILED" if failures else "passed"))
        return 1 if failures else 0
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    layer = layers(DEPENDENCIES)
    order = ", ".join("%s %d" % (f, layer[f]) for f in sorted(DEPENDENCIES, key=lambda f: (layer[f], f)))
    print("layers: " + order)
    print("%d layering fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
