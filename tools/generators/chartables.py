#!/usr/bin/env python3
"""Builds the packed character tables of KivCharacter (src/text/KivCharTables.cpp).

Reads UnicodeData.txt and PropList.txt (Debian's unicode-data package puts
them in /usr/share/unicode) and writes the property word of every 16-bit
character in three levels:

    X[c >> 6]                        block number (one byte)
    Y[block * 32 + ((c >> 1) & 31)]  even index into A
    A[index + (c & 1)]               property word

Property word:
    bits 0-4    general category (KivCharacter's numbers)
    bits 9-13   digit offset: (c + offset) mod 32 is the digit value
    bits 14-15  3 for the Latin letters that count as digits 10 to 35
    bits 16-18  4 for white space (White_Space in PropList.txt)
    bit  19     case forms are in the side table
    bit  20     has an uppercase form; bit 21: has a lowercase form
    bits 22-31  signed case offset: lower = c + offset, upper = c - offset

A character whose offset does not fit in 10 bits, or whose two forms need
different offsets, gets bit 19 and offset 0; its forms are in the side table,
sorted by character.

Usage: chartables.py [--unicode-dir DIR] [--output FILE]
"""

import argparse
import os
import sys

CATEGORIES = {
    "Cn": 0, "Lu": 1, "Ll": 2, "Lt": 3, "Lm": 4, "Lo": 5, "Mn": 6, "Me": 7,
    "Mc": 8, "Nd": 9, "Nl": 10, "No": 11, "Zs": 12, "Zl": 13, "Zp": 14,
    "Cc": 15, "Cf": 16, "Co": 18, "Cs": 19, "Pd": 20, "Ps": 21, "Pe": 22,
    "Pc": 23, "Po": 24, "Sm": 25, "Sc": 26, "Sk": 27, "So": 28,
    # No quote categories of their own: initial quotes open, final quotes close.
    "Pi": 21, "Pf": 22,
}

LIMIT = 0x10000
SIDE_BIT = 1 << 19
HAS_UPPER = 1 << 20
HAS_LOWER = 1 << 21
WHITESPACE = 4 << 16
RADIX_LETTER = 3 << 14


def read_unicode_data(path):
    """Answers {code point: (category, decimal value or None, upper, lower)}
    for the 16-bit range, ranges expanded."""
    chars = {}
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 15:
                continue
            code = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if category not in CATEGORIES:
                sys.exit("unknown category %s at %04X" % (category, code))
            decimal = int(fields[6]) if fields[6] else None
            upper = int(fields[12], 16) if fields[12] else None
            lower = int(fields[13], 16) if fields[13] else None
            entry = (category, decimal, upper, lower)
            if name.endswith(", First>"):
                first = (code, entry)
                continue
            if name.endswith(", Last>"):
                if first is None:
                    sys.exit("range end without start at %04X" % code)
                start, start_entry = first
                first = None
                for c in range(start, min(code, LIMIT - 1) + 1):
                    chars[c] = start_entry
                continue
            if code < LIMIT:
                chars[code] = entry
    return chars


def read_white_space(path):
    spaces = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            codes, prop = [part.strip() for part in data.split(";")]
            if prop != "White_Space":
                continue
            if ".." in codes:
                lo, hi = [int(x, 16) for x in codes.split("..")]
            else:
                lo = hi = int(codes, 16)
            for c in range(lo, min(hi, LIMIT - 1) + 1):
                spaces.add(c)
    return spaces


def radix_letter_value(c):
    for base in (0x41, 0x61, 0xFF21, 0xFF41):
        if base <= c < base + 26:
            return 10 + c - base
    return None


def build_properties(chars, spaces):
    props = [0] * LIMIT
    side = []
    for c in range(LIMIT):
        category, decimal, upper, lower = chars.get(c, ("Cn", None, None, None))
        p = CATEGORIES[category]
        if category == "Nd":
            if decimal is None:
                sys.exit("digit without value at %04X" % c)
            p |= ((decimal - c) % 32) << 9
        letter = radix_letter_value(c)
        if letter is not None:
            p |= RADIX_LETTER | (((letter - 10) - c) % 32) << 9
        if c in spaces:
            p |= WHITESPACE
        for form in (upper, lower):
            if form is not None and form >= LIMIT:
                sys.exit("case form of %04X lies beyond 16 bits" % c)
        offsets = set()
        if lower is not None:
            p |= HAS_LOWER
            offsets.add(lower - c)
        if upper is not None:
            p |= HAS_UPPER
            offsets.add(c - upper)
        if offsets:
            offset = offsets.pop()
            if offsets or not -512 <= offset <= 511:
                p |= SIDE_BIT
                side.append((c, upper if upper is not None else c,
                             lower if lower is not None else c))
            else:
                p |= (offset & 0x3FF) << 22
        props[c] = p
    return props, side


def pack(props):
    a, pair_index = [], {}
    pairs = []
    for i in range(0, LIMIT, 2):
        pair = (props[i], props[i + 1])
        if pair not in pair_index:
            pair_index[pair] = len(a)
            a.extend(pair)
        pairs.append(pair_index[pair])
    y, block_index, x = [], {}, []
    for b in range(LIMIT // 64):
        block = tuple(pairs[b * 32:(b + 1) * 32])
        if block not in block_index:
            block_index[block] = len(block_index)
            y.extend(block)
        x.append(block_index[block])
    if len(block_index) > 256:
        sys.exit("%d blocks do not fit a byte" % len(block_index))
    if len(a) > 0x10000:
        sys.exit("%d property words do not fit 16-bit indexes" % len(a))
    return x, y, a


def lookup(x, y, a, c):
    return a[y[x[c >> 6] * 32 + ((c >> 1) & 31)] + (c & 1)]


def signed_offset(p):
    v = p >> 22
    return v - 1024 if v >= 512 else v


def check(x, y, a, props):
    for c in range(LIMIT):
        assert lookup(x, y, a, c) == props[c], "packing lost %04X" % c
    p = props[0x41]
    assert p & 31 == 1 and p & HAS_LOWER and signed_offset(p) == 32
    p = props[0x61]
    assert p & 31 == 2 and p & HAS_UPPER and signed_offset(p) == 32
    p = props[0x30]
    assert p & 31 == 9 and (0x30 + (p >> 9)) % 32 == 0
    p = props[0x20]
    assert p & 31 == 12 and (p >> 16) & 7 == 4
    p = props[0xFF]
    assert p & 31 == 2 and p & HAS_UPPER and signed_offset(p) == -121
    assert not p & SIDE_BIT


def rows(values, width, per_line):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(width % v for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def render(x, y, a, side, sources):
    side_rows = "\n".join("    {0x%04X, 0x%04X, 0x%04X}," % entry for entry in side)
    return """\
// Generated by tools/generators/chartables.py from %(sources)s.
// Do not edit; run the generator again instead.
#include "text/KivCharacterTables.h"

// %(blocks)d blocks of 32 pair indexes, %(words)d property words, %(side)d side entries.

KIV_INTERNAL extern const uint8_t gKivCharX[1024] = {
%(x)s
};

KIV_INTERNAL extern const uint16_t gKivCharY[%(ycount)d] = {
%(y)s
};
KIV_INTERNAL extern const size_t gKivCharYCount = %(ycount)d;

KIV_INTERNAL extern const uint32_t gKivCharA[%(words)d] = {
%(a)s
};
KIV_INTERNAL extern const size_t gKivCharACount = %(words)d;

KIV_INTERNAL extern const KivCharCaseEntry gKivCharCase[%(side)d] = {
%(side_rows)s
};
KIV_INTERNAL extern const size_t gKivCharCaseCount = %(side)d;
""" % {
        "sources": sources,
        "blocks": len(y) // 32,
        "words": len(a),
        "side": len(side),
        "ycount": len(y),
        "x": rows(x, "%3d", 16),
        "y": rows(y, "%3d", 16),
        "a": rows(a, "0x%08X", 6),
        "side_rows": side_rows,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("--unicode-dir", default="/usr/share/unicode")
    parser.add_argument("--output", default=os.path.join(root, "src", "text", "KivCharTables.cpp"))
    args = parser.parse_args()

    data = os.path.join(args.unicode_dir, "UnicodeData.txt")
    proplist = os.path.join(args.unicode_dir, "PropList.txt")
    version = "Unicode"
    readme = os.path.join(args.unicode_dir, "ReadMe.txt")
    if os.path.exists(readme):
        with open(readme, encoding="utf-8") as f:
            for line in f:
                if "for Version " in line:
                    version = "Unicode " + line.split("for Version ")[1].split(" ")[0]
                    break

    props, side = build_properties(read_unicode_data(data), read_white_space(proplist))
    x, y, a = pack(props)
    check(x, y, a, props)
    text = render(x, y, a, side, version + " UnicodeData.txt and PropList.txt")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d blocks, %d property words, %d side entries"
          % (args.output, len(y) // 32, len(a), len(side)))


if __name__ == "__main__":
    main()
