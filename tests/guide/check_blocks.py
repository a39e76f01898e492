#!/usr/bin/env python3
"""Checks that docs/guide.md shows every program of docs/guide/ whole.

Each ```zasm block of the guide follows a line that links its file,
(guide/NAME.zasm); the block must equal that file, and every file of the
folder must be shown by exactly one block.

usage: check_blocks.py GUIDE.md GUIDE_DIR
"""
import difflib
import os
import re
import sys

LINK = re.compile(r"\(guide/([A-Za-z0-9_]+\.zasm)\)")


def blocks(lines):
    """Yields (line number of the fence, file name or None, block text)."""
    i = 0
    while i < len(lines):
        if lines[i].rstrip() != "```zasm":
            i += 1
            continue
        fence = i
        before = fence - 1
        while before >= 0 and not lines[before].strip():
            before -= 1
        names = LINK.findall(lines[before]) if before >= 0 else []
        i += 1
        body = []
        while i < len(lines) and lines[i].rstrip() != "```":
            body.append(lines[i])
            i += 1
        yield fence + 1, names[-1] if names else None, "".join(body)
        i += 1


def main(guide_path, guide_dir):
    with open(guide_path, encoding="utf-8") as f:
        lines = f.readlines()
    problems = []
    shown = {}
    for line, name, text in blocks(lines):
        where = "%s:%d" % (guide_path, line)
        if name is None:
            problems.append("%s: the line before the block links no (guide/NAME.zasm)" % where)
            continue
        if name in shown:
            problems.append("%s: guide/%s is shown twice (first at line %d)" % (where, name, shown[name]))
        shown[name] = line
        path = os.path.join(guide_dir, name)
        if not os.path.isfile(path):
            problems.append("%s: no file guide/%s" % (where, name))
            continue
        with open(path, encoding="utf-8") as f:
            want = f.read()
        if text != want:
            diff = difflib.unified_diff(want.splitlines(True), text.splitlines(True),
                                        "guide/" + name, "the block at line %d" % line)
            problems.append("%s: the block differs from guide/%s:\n%s" % (where, name, "".join(diff)))
    for name in sorted(os.listdir(guide_dir)):
        if name.endswith(".zasm") and name not in shown:
            problems.append("%s: guide/%s is not shown" % (guide_path, name))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
