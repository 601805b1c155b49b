"""Writes a JSON document in the value-tree encoding of the JKF fuzz target
(fuzz/jkf_tree.h), for seeds from real JKF files:

    python tools/jkf_fuzz_seed.py IN.jkf OUT
"""
import json
import struct
import sys

KEYS = ["header", "initial", "moves", "preset", "data", "board", "color", "hands", "kind", "comments",
        "forks", "move", "time", "special", "from", "to", "piece", "promote", "capture", "relative",
        "same", "x", "y", "now", "total", "h", "m", "s", "FU", "KY", "KE", "GI", "KI", "KA", "HI"]


def cut(s, limit):
    """UTF-8 of s, cut at a character boundary to at most limit bytes."""
    b = s.encode()
    while len(b) > limit:
        s = s[:-1]
        b = s.encode()
    return b


def text(s):
    b = cut(s, 255)
    return bytes([len(b)]) + b


def encode(v):
    if v is None:
        return b"n"
    if v is True:
        return b"t"
    if v is False:
        return b"f"
    if isinstance(v, int):
        return b"i" + struct.pack("<q", max(-2**63, min(2**63 - 1, v)))
    if isinstance(v, float):
        return b"d" + struct.pack("<d", v)
    if isinstance(v, str):
        return b"s" + text(v)
    if isinstance(v, list):
        v = v[:255]
        return b"a" + bytes([len(v)]) + b"".join(encode(x) for x in v)
    items = list(v.items())[:255]
    out = b"o" + bytes([len(items)])
    for k, x in items:
        key = cut(k, 127)
        out += bytes([KEYS.index(k)]) if k in KEYS else bytes([0x80 + len(key)]) + key
        out += encode(x)
    return out


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        document = json.load(f)
    with open(sys.argv[2], "wb") as f:
        f.write(encode(document))
