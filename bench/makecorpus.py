#!/usr/bin/env python3
"""Builds the scan benchmark's corpora, the same bytes on every machine for a given seed.

  system  a copy of system trees, made twice (their natural duplicates, and each file twice)
  media   about 2,000 media-sized files: duplicates, same-size files differing only in their
          first byte, and same-size files differing only in their last 4 KiB
  small   about 300,000 small files in a deep tree
  million 1,000,000 small files (only when asked for): the scaling check
"""
import os
import random
import shutil
import subprocess
import sys


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_system(dest, sources):
    for copy in ("a", "b"):
        for src in sources:
            if not os.path.isdir(src):
                continue
            target = os.path.join(dest, copy, src.strip("/").replace("/", "_"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            # Links are kept as links; unreadable files are left out quietly.
            subprocess.run(["cp", "-a", "--no-preserve=ownership", src, target], check=False,
                           stderr=subprocess.DEVNULL)


def make_media(dest, count=2000, seed=4):
    rng = random.Random(seed)
    extensions = [".jpg", ".mp3", ".mp4", ".avi", ".png", ".wav", ".mov", ".flac"]
    earlier = []  # (size, bytes) of files made so far
    for i in range(count):
        folder = os.path.join(dest, "album%02d" % (i % 25))
        os.makedirs(folder, exist_ok=True)
        kind = i % 5 if earlier else 0
        if kind in (0, 4):  # a new file
            size = rng.randrange(100_000, 1_000_000)
            data = rng.randbytes(size)
        else:
            base = earlier[rng.randrange(len(earlier))]
            data = bytearray(base)
            if kind == 2:  # same size, first byte differs
                data[0] ^= 0xFF
            elif kind == 3:  # same size, only the last 4 KiB differ
                data[-4096:] = rng.randbytes(4096)
            data = bytes(data)  # kind 1: an exact duplicate
        earlier.append(data)
        if len(earlier) > 200:
            earlier.pop(rng.randrange(len(earlier)))
        write(os.path.join(folder, "m%05d%s" % (i, extensions[i % len(extensions)])), data)


def make_small(dest, count, seed):
    rng = random.Random(seed)
    recent = []
    made = 0
    folder_index = 0
    while made < count:
        # Folders eight levels deep, a few hundred files in each.
        parts = ["d%d" % ((folder_index >> (3 * k)) & 7) for k in range(8)]
        folder = os.path.join(dest, *parts)
        os.makedirs(folder, exist_ok=True)
        folder_index += 1
        for _ in range(min(250, count - made)):
            r = rng.random()
            if r < 0.04:
                data = b""
            elif r < 0.30 and recent:
                data = recent[rng.randrange(len(recent))]
            elif r < 0.40 and recent:
                data = bytearray(recent[rng.randrange(len(recent))])
                data[rng.randrange(len(data))] ^= 1
                data = bytes(data)
            else:
                data = rng.randbytes(rng.choice((rng.randrange(1, 512), rng.randrange(512, 16384))))
            if data:
                recent.append(data)
                if len(recent) > 5000:
                    recent.pop(rng.randrange(len(recent)))
            name = "f%07d%s" % (made, ".txt" if made % 10 else "")
            write(os.path.join(folder, name), data)
            made += 1


def main():
    root = sys.argv[1]
    which = sys.argv[2:] or ["system", "media", "small"]
    sources = os.environ.get("BENCH_SYSTEM_TREES", "").split() or [
        "/usr/share/doc", "/usr/share/locale", "/usr/share/man", "/usr/share/perl", "/usr/share/i18n",
        "/usr/share/zoneinfo", "/usr/share/mime", "/usr/share/common-licenses", "/usr/include"]
    for name in which:
        dest = os.path.join(root, name)
        stamp = dest + ".done"
        if os.path.exists(stamp):
            continue
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
        print("making corpus %s in %s" % (name, dest), file=sys.stderr)
        if name == "system":
            make_system(dest, sources)
        elif name == "media":
            make_media(dest)
        elif name == "small":
            make_small(dest, 300_000, seed=7)
        elif name == "million":
            make_small(dest, 1_000_000, seed=11)
        else:
            sys.exit("unknown corpus " + name)
        open(stamp, "w").close()


if __name__ == "__main__":
    main()
