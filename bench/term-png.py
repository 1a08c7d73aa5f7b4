#!/usr/bin/env python3
"""Draw a terminal capture (tmux capture-pane -p -e) of the 80 x 25 screen as
a PNG with the terminal glyphs of GNU Unifont, and optionally check it cell by
cell against a screen line of a run trace of the same moment.

  term-png.py CAPTURE OUT.png [--trace TRACE.jsonl] [--unifont FILE]

With --trace: every cell's colours must be the VGA colours of its attribute
(foreground, background; a blinking cell must blink), and every cell that is
not a letter must show the code page's character of its byte; letters must
show an Arabic presentation form.  Prints a summary; exit status 1 on a
difference.  Only the standard library is used (the PNG is written with
zlib)."""
import argparse
import json
import re
import struct
import sys
import zlib

COLS, ROWS, CW, CH = 80, 25, 8, 16
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
ANSI = [0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF]


def xterm256(n):
    if n < 16:
        return ANSI[n]
    if n >= 232:
        v = 8 + 10 * (n - 232)
        return v << 16 | v << 8 | v
    n -= 16
    lv = [0, 95, 135, 175, 215, 255]
    return lv[n // 36] << 16 | lv[n // 6 % 6] << 8 | lv[n % 6]


def parse_capture(text):
    """Cells of (char, fg, bg, blink) row by row, as the terminal holds them."""
    rows = []
    fg, bg, blink, reverse = None, None, False, False
    for line in text.split("\n")[:ROWS]:
        row = []
        i = 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
            if m:
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg, bg, blink, reverse = None, None, False, False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif p in (38, 48) and k + 1 < len(params):
                        if params[k + 1] == 2:
                            c = params[k + 2] << 16 | params[k + 3] << 8 | params[k + 4]
                            k += 4
                        else:
                            c = xterm256(params[k + 2])
                            k += 2
                        if p == 38:
                            fg = c
                        else:
                            bg = c
                    elif 30 <= p <= 37:
                        fg = ANSI[p - 30]
                    elif 90 <= p <= 97:
                        fg = ANSI[p - 90 + 8]
                    elif 40 <= p <= 47:
                        bg = ANSI[p - 40]
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    k += 1
                i += len(m.group(0))
                continue
            f = VGA[7] if fg is None else fg
            b = VGA[0] if bg is None else bg
            if reverse:
                f, b = b, f
            row.append((line[i], f, b, blink))
            i += 1
        while len(row) < COLS:
            row.append((" ", VGA[7], VGA[0], False))
        rows.append(row[:COLS])
    while len(rows) < ROWS:
        rows.append([(" ", VGA[7], VGA[0], False)] * COLS)
    return rows


def load_unifont(path):
    glyphs = {}
    with open(path) as f:
        for line in f:
            code, _, bits = line.strip().partition(":")
            if len(bits) == 32:
                glyphs[int(code, 16)] = bytes.fromhex(bits)
    return glyphs


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rgb_rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(cells, glyphs, path):
    img = [bytearray(COLS * CW * 3) for _ in range(ROWS * CH)]
    for r, row in enumerate(cells):
        for c, (ch, fg, bg, _blink) in enumerate(row):
            g = glyphs.get(ord(ch), glyphs.get(0xFFFD, bytes(16)))
            for y in range(CH):
                bits = g[y]
                line = img[r * CH + y]
                for x in range(CW):
                    colour = fg if bits & (0x80 >> x) else bg
                    o = (c * CW + x) * 3
                    line[o:o + 3] = bytes(((colour >> 16) & 255, (colour >> 8) & 255, colour & 255))
    write_png(path, COLS * CW, ROWS * CH, img)


def code_page(root):
    """Byte -> (character, is_letter, is_empty, is_tail) from the code page
    table's source."""
    src = open(root + "/formats/codepage.cpp", encoding="utf-8").read()
    body = src[src.index("const Entry table[256]"):]
    entries = re.findall(r"\b([SJFNXI])\(U'(\\'|\\\\|[^']*)'", body)
    table = []
    for kind, lit in entries[:256]:
        ch = lit.encode().decode("unicode_escape") if lit.startswith("\\") else lit
        table.append((ch, kind in "JFN", kind in "XI", kind == "X"))
    return table


def check(cells, trace_path, root):
    screen = None
    with open(trace_path) as f:
        for line in f:
            ev = json.loads(line)
            if ev.get("ev") == "screen":
                screen = ev
                break
    if screen is None:
        print("term-png: no screen line in the trace")
        return False
    chars = bytes.fromhex(screen["chars"])
    attrs = bytes.fromhex(screen["attrs"])
    table = code_page(root)
    bad = 0
    for i in range(COLS * ROWS):
        ch, fg, bg, blink = cells[i // COLS][i % COLS]
        a, b = attrs[i], chars[i]
        want_ch, letter, blank, tail = table[b]
        problems = []
        if fg != VGA[a & 15] and ch != " ":
            problems.append("fg %06X, not %06X" % (fg, VGA[a & 15]))
        if bg != VGA[(a >> 4) & 7]:
            problems.append("bg %06X, not %06X" % (bg, VGA[(a >> 4) & 7]))
        if blink != bool(a & 0x80):
            problems.append("blink")
        # A tail with more of its word after it shows its letter's final form,
        # and the letter's own cell the kashida that joins it.
        if tail and 0xFB50 <= ord(ch) <= 0xFEFC:
            pass
        elif blank:
            if ch != " ":
                problems.append("shows %r for an empty byte" % ch)
        elif letter:
            if not (0xFB50 <= ord(ch) <= 0xFEFC or ch == "\u0640"):
                problems.append("letter byte %02X shows U+%04X" % (b, ord(ch)))
        elif ch != want_ch:
            problems.append("byte %02X shows U+%04X, not U+%04X" % (b, ord(ch), ord(want_ch)))
        if problems:
            bad += 1
            if bad <= 10:
                print("cell %d,%d: %s" % (i % COLS + 1, i // COLS + 1, "; ".join(problems)))
    print("term-png: %d of %d cells differ from the trace's screen" % (bad, COLS * ROWS))
    return bad == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("capture")
    ap.add_argument("out")
    ap.add_argument("--trace")
    ap.add_argument("--unifont", default="/usr/share/unifont/unifont.hex")
    ap.add_argument("--root", default=sys.path[0] + "/..")
    o = ap.parse_args()
    cells = parse_capture(open(o.capture, encoding="utf-8").read())
    render(cells, load_unifont(o.unifont), o.out)
    if o.trace and not check(cells, o.trace, o.root):
        sys.exit(1)


main()
