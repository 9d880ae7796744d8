#!/usr/bin/env python3
"""Compares the duplicate files that each tool reported (fdupes-style output: one path a line,
an empty line or a '#' header between groups; or rdfind's results file) with ours, and names
the rule behind every difference.

Usage: compare.py OURS_OUTPUT TOOL=OUTPUT...
"""
import os
import sys


def read_groups(path):
    """Groups of paths from fdupes-style output (an empty line or a '#' header between groups),
    or from an rdfind results file."""
    with open(path, "rb") as f:
        lines = [line.strip(b"\r") for line in f.read().split(b"\n")]
    if lines and lines[0].startswith(b"# Automatically generated"):
        return read_rdfind(lines)
    groups, current = [], []
    for line in lines:
        if not line or line.startswith(b"#"):
            if current:
                groups.append(current)
            current = []
        else:
            current.append(line.decode("utf-8", "surrogateescape"))
    if current:
        groups.append(current)
    return groups


def read_rdfind(lines):
    # duptype id depth size device inode priority name; the members of a set share abs(id).
    groups = {}
    for line in lines:
        if not line or line.startswith(b"#"):
            continue
        fields = line.split(b" ", 7)
        groups.setdefault(abs(int(fields[1])), []).append(fields[7].decode("utf-8", "surrogateescape"))
    return list(groups.values())


def read_sets(path):
    return {p for g in read_groups(path) for p in g}


def reason(path, group=()):
    name = os.path.basename(path)
    # A name without a dot starts no group: when such a file comes first, its twin with a dot
    # starts a group of its own that nothing joins.
    if any("." not in os.path.basename(p) for p in group):
        return "no dot in name"
    try:
        st = os.lstat(path)
    except OSError:
        return "gone"
    if os.path.islink(path):
        return "link"
    if st.st_size == 0:
        return "empty"
    if "." not in name:
        return "no dot in name"
    if st.st_nlink > 1:
        return "hard link"
    return "other"


def main():
    ours = read_sets(sys.argv[1])
    for argument in sys.argv[2:]:
        tool, out = argument.split("=", 1)
        their_groups = read_groups(out)
        group_of = {p: g for g in their_groups for p in g}
        theirs = set(group_of)
        if theirs == ours:
            print("%s: same %d files" % (tool, len(ours)))
            continue
        only_theirs = theirs - ours
        only_ours = ours - theirs
        counts = {}
        for p in only_theirs:
            key = "only %s: %s" % (tool, reason(p, group_of.get(p, ())))
            counts[key] = counts.get(key, 0) + 1
        for p in only_ours:
            key = "only ours: %s" % reason(p)
            counts[key] = counts.get(key, 0) + 1
        detail = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()))
        print("%s: differs (%s)" % (tool, detail))


if __name__ == "__main__":
    main()
