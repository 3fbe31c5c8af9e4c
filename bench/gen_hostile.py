#!/usr/bin/env python3
"""Writes the hostile-input probes of the benchmark: nodelists and
configurations made to cost a checker quadratic time or unbounded memory.

    gen_hostile.py DIR

writes DIR/<probe>/nodelist, DIR/<probe>/nvet.cfg and DIR/<probe>/args (the
switches, one line). Python standard library only; the same bytes each time.
"""
import os
import random
import sys

M64 = (1 << 64) - 1


def inverse(a):
    """The inverse of an odd number modulo 2^64."""
    x = a
    for _ in range(6):
        x = (x * (2 - a * x)) & M64
    return x


def field_bytes(b):
    return not any(c in b for c in b",\r\n\x1a")


def numbers_against_fixed_hash(n):
    """Eight-byte texts that a fixed one-multiplication hash sends to slot 0
    of every table of up to 2^20 slots."""
    m = 0x9E3779B97F4A7C15
    inv = inverse(m)
    out, i = [], 1
    while len(out) < n:
        h = i << 20
        w = (((h ^ (h >> 32)) * inv) & M64) ^ (8 << 56)
        b = w.to_bytes(8, "little")
        if field_bytes(b):
            out.append(b)
        i += 1
    return out


def phones_against_fixed_hash(n):
    """Seven-byte texts that a fixed text hash of the same kind sends to
    slot 0 of every table of up to 2^20 slots."""
    start = 0x9E3779B97F4A7C15 ^ ((7 * 0xBF58476D1CE4E5B9) & M64)
    inv = inverse(0xD6E8FEB86659FD93)
    out, i = [], 1
    while len(out) < n:
        h = i << 20
        tail = (((h ^ (h >> 32)) * inv) & M64) ^ start
        i += 1
        if tail >> 56:
            continue
        b = tail.to_bytes(7, "little")
        if field_bytes(b):
            out.append(b)
    return out


def write(d, name, nodelist, cfg, args):
    p = os.path.join(d, name)
    os.makedirs(p, exist_ok=True)
    with open(os.path.join(p, "nodelist"), "wb") as f:
        f.write(nodelist)
    with open(os.path.join(p, "nvet.cfg"), "wb") as f:
        f.write(cfg)
    with open(os.path.join(p, "args"), "w") as f:
        f.write(args + "\n")


HOST = b"Host,1,Net,Town,Op,1-2-3,9600,CM\r\n"
BASE_CFG = b"VALID CM\r\nVALID XA\r\nSPEED 9600\r\n"


def node(i, flags, phone=b"1-2-3"):
    return b"," + str(i).encode() + b",S,T,O," + phone + b",9600," + flags + b"\r\n"


def main():
    d = sys.argv[1]
    # 100,000 node numbers in one net, prepared against a fixed hash.
    nums = numbers_against_fixed_hash(100000)
    write(d, "numbers", HOST + b"".join(b"," + n + b",S,T,O,1-2-3,9600,CM\r\n" for n in nums), BASE_CFG, "-k")
    # 100,000 hubs whose phones are prepared the same way.
    phones = phones_against_fixed_hash(100000)
    write(d, "hub-phones",
          HOST + b"".join(b"Hub," + str(i).encode() + b",H,T,O," + p + b",9600,CM\r\n" for i, p in enumerate(phones)),
          BASE_CFG, "-k")
    # 10,000 '?' and '*' patterns, 100,000 distinct unknown flags.
    cfg = BASE_CFG + b"".join(b"VALID P%d*\r\nVALID Q%d??\r\n" % (i, i) for i in range(5000))
    write(d, "patterns", HOST + b"".join(node(i + 1, b"CM,F%d" % i) for i in range(100000)), cfg, "-k")
    # 100,000 EXCLUSIVE lines sharing the first flag A, kept as written under
    # -s, and 10,000 entries with A.
    cfg = BASE_CFG + b"VALID A\r\n" + b"".join(b"EXCLUSIVE A B%d\r\n" % i for i in range(100000))
    write(d, "exclusive", HOST + b"".join(node(i + 1, b"A,C%d" % i) for i in range(10000)), cfg, "-s -k")
    # 131,072 VALID A* and 10,000 entries with the flag A, without -k.
    cfg = BASE_CFG + b"VALID A*\r\n" * 131072
    write(d, "cache-cliff", HOST + b"".join(node(i + 1, b"A") for i in range(10000)), cfg, "-a")
    # 2,000 VALID A* and 4,096 distinct orders of the flags A1 to A13, -k.
    rng = random.Random(5)
    orders, flags = set(), [b"A%d" % k for k in range(1, 14)]
    while len(orders) < 4096:
        rng.shuffle(flags)
        orders.add(b",".join(flags))
    cfg = BASE_CFG + b"VALID A*\r\n" * 2000
    write(d, "field-memory", HOST + b"".join(node(i + 1, o) for i, o in enumerate(sorted(orders))), cfg, "-k")
    # 2,000 lines of 121 'X' flags each (255 bytes).
    xs = b",".join([b"X"] * 121)
    write(d, "many-flags", HOST + b"".join((b"," + str(i + 1).encode() + b",S,T,O,1-2-3,9600," + xs)[:255] + b"\r\n"
                                           for i in range(2000)), BASE_CFG, "-k")


if __name__ == "__main__":
    main()
