#!/usr/bin/env python3
"""Builds the scan benchmark's corpora, the same bytes on every machine for a given seed.

  system  a copy of system trees, made twice (their natural duplicates, and each file twice)
  media   about 2,000 media-sized files: duplicates, same-size files differing only in their
          first byte, and same-size files differing only in their last 4 KiB
  small   about 300,000 small files in a deep tree
  million 1,000,000 small files: the scaling check

The hard corpora, each one shape that a careless matcher turns slow:
  tail16k, tail128k   20,000 files of one size (16 KiB, 128 KiB) equal but for their last 4 KiB
  same16k, same128k   20,000 identical files (16 KiB, 128 KiB)
  lastbyte            20,000 files of 64 KiB equal but for their last byte, which takes 256
                      values: 256 sets of about 78 identical files that share head and size
  middle128k          20,000 files of 128 KiB sharing their first and last 64 KiB but for 4 bytes
                      in their middle: 10,000 pairs of identical files, every head and tail
                      alike, so only the whole contents tell them apart
  onegroup            one group of 80,000 identical files of 100 bytes
  pair4g              two equal files of 4 GiB. Written with real bytes by default: a sparse
                      file reads its holes as zeros, which in a cold run costs no disk read at
                      all and so says nothing about reading. BENCH_SPARSE_PAIR=1 makes them sparse
                      (quick to make, fair for warm runs only).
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


def spread(dest, count, name, data_of, per_folder=1000):
    """Writes `count` files, a thousand a folder; data_of(i) gives file i's bytes."""
    for i in range(count):
        folder = os.path.join(dest, "d%03d" % (i // per_folder))
        if i % per_folder == 0:
            os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, name % i), data_of(i))


def make_tail(dest, size, count=20_000, seed=21):
    rng = random.Random(seed)
    body = rng.randbytes(size - 4096)
    spread(dest, count, "t%05d.bin", lambda i: body + rng.randbytes(4096))


def make_same(dest, size, count=20_000, seed=22):
    data = random.Random(seed).randbytes(size)
    spread(dest, count, "s%05d.bin", lambda i: data)


def make_lastbyte(dest, size=64 * 1024, count=20_000, seed=23):
    body = random.Random(seed).randbytes(size - 1)
    spread(dest, count, "b%05d.bin", lambda i: body + bytes([i % 256]))


def make_middle(dest, size=128 * 1024, count=20_000, seed=26):
    body = random.Random(seed).randbytes(size)
    half = size // 2
    spread(dest, count, "m%05d.bin", lambda i: body[:half] + (i // 2).to_bytes(4, "little") + body[half + 4:])


def make_onegroup(dest, count=80_000, seed=24):
    data = random.Random(seed).randbytes(100)
    spread(dest, count, "g%05d.txt", lambda i: data)


def make_pair(dest, size=4 << 30, seed=25):
    paths = [os.path.join(dest, name) for name in ("first.iso", "second.iso")]
    if os.environ.get("BENCH_SPARSE_PAIR") == "1":
        for path in paths:
            with open(path, "wb") as f:
                f.truncate(size)
        return
    block = bytearray(random.Random(seed).randbytes(1 << 20))
    with open(paths[0], "wb") as f:
        for i in range(size >> 20):
            block[0:8] = i.to_bytes(8, "little")  # no two blocks alike
            f.write(block)
    subprocess.run(["cp", "--reflink=never", "--sparse=never", paths[0], paths[1]], check=True)


HARD = {
    "tail16k": lambda d: make_tail(d, 16 * 1024),
    "tail128k": lambda d: make_tail(d, 128 * 1024),
    "same16k": lambda d: make_same(d, 16 * 1024),
    "same128k": lambda d: make_same(d, 128 * 1024),
    "lastbyte": make_lastbyte,
    "middle128k": make_middle,
    "onegroup": make_onegroup,
    "pair4g": make_pair,
}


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
        elif name in HARD:
            HARD[name](dest)
        else:
            sys.exit("unknown corpus " + name)
        open(stamp, "w").close()


if __name__ == "__main__":
    main()
