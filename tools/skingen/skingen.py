#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the shipped skins, the activity icons and the application icon.

Run it from anywhere:

    python3 tools/skingen/skingen.py [OUT_DIR]

It rewrites skin/default, skin/large, images/*.ico and app/icons/ in place.
The output is byte-identical from run to run, so the generated files are
committed and a diff shows what a design change did. Only the standard
library is used. The design data (palettes, pixel fonts, layout) sits at the
top of this file: change a value and run the script again. OUT_DIR, when
given, receives the same tree instead of the repository (the tests use it).
Check the output with `python3 -m unittest discover tools/skingen`.
"""

import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# ---------------------------------------------------------------------------
# Pixel fonts. '#' is lit, anything else unlit.

# Digits 0-9 and the decimal point, 5 x 7.
DIGITS = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
}

# Small letters for the unit badges and labels: cap height 5 (rows 0-4),
# x-height 3 (rows 2-4), one descender row (row 5).
SMALL = {
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "b": ["#..", "#..", "##.", "#.#", "##."],
    "p": ["...", "...", "##.", "#.#", "##.", "#.."],
    "s": ["...", ".##", "#..", "..#", "##."],
    "/": ["..#", "..#", ".#.", "#..", "#.."],
    "%": ["#.#", "..#", ".#.", "#..", "#.#"],
    # Full-height percent sign, 5 x 7, drawn after the usage number.
    "%%": ["##..#", "##.#.", "...#.", "..#..", ".#...", ".#.##", "#..##"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
}

# Direction marks, 5 x 7: both ways, in (down), out (up).
ARROW_BOTH = [".#...", "###..", ".#.#.", ".#.#.", ".#.#.", "..###", "...#."]
ARROW_IN = ["..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."]
ARROW_OUT = list(reversed(ARROW_IN))

UNITS = {"KB": "KB/s", "MB": "MB/s", "Kbps": "Kbps", "Mbps": "Mbps"}
DIRECTIONS = ["Total", "Incoming", "Outgoing"]

# ---------------------------------------------------------------------------
# Skin designs. Colours are 0xRRGGBB; bar scales run from the graph's top row
# (hot, light) to its bottom row, and stay bright enough at the bottom that a
# low level still shows against the graph colour.

DEFAULT = {
    "name": "default",
    "size": (160, 39),
    "border": 0xC9D1DC,
    "panel": 0x171B21,
    "rule": 0x252B33,  # faint line between the rows
    "digit": 0xEEF2F6,
    "unit": 0xB4C0CE,
    "row_top": [2, 14, 26],  # each row is 11 pixels high
    "rows": {
        "Total": {
            "mark": ARROW_BOTH,
            "mark_colour": 0xFFB03A,
            "graph": 0x2B1F12,
            "bar": [0xFFF7C8, 0xFFD54A, 0xFF9A24, 0xEE5A1C, 0xC43A16],
        },
        "Incoming": {
            "mark": ARROW_IN,
            "mark_colour": 0x66DD66,
            "graph": 0x12281A,
            "bar": [0xEAFFE2, 0xA6F27A, 0x52CC4E, 0x2E9E3E],
        },
        "Outgoing": {
            "mark": ARROW_OUT,
            "mark_colour": 0x58B4FF,
            "graph": 0x10203A,
            "bar": [0xE4F6FF, 0x82CFFF, 0x3E92F2, 0x2C66CE],
        },
    },
}

LARGE = {
    "name": "large",
    "size": (250, 124),
    "border": 0xD9C7A3,
    "edge": 0x4A3B26,  # second, darker ring inside the border
    "panel": 0x141110,
    "digit": 0xFFB43C,
    "ghost": 0x4A3622,  # unlit dots of the digit matrix
    "unit": 0xC89A5A,
    "frame": 0x5A4A34,  # line around each graph
    "rows": {
        "Total": {
            "mark": ARROW_BOTH,
            "mark_colour": 0xFFD470,
            "label": "TOTAL",
            "graph": 0x241A0E,
            "bar": [0xFFFBE0, 0xFFE070, 0xFFB02C, 0xF07020, 0xB8401A],
        },
        "Incoming": {
            "mark": ARROW_IN,
            "mark_colour": 0x4FE0C8,
            "label": "IN",
            "graph": 0x0E2622,
            "bar": [0xE6FFFA, 0x8CF5E2, 0x3CD2B6, 0x1F9C8A],
        },
        "Outgoing": {
            "mark": ARROW_OUT,
            "mark_colour": 0xF27AD8,
            "label": "OUT",
            "graph": 0x2A1028,
            "bar": [0xFFE8FA, 0xF8A2E8, 0xDE5CC8, 0xA8389A],
        },
    },
}

# Activity icons and application icon.
ICON_TILE = 0x1E242C
ICON_TILE_EDGE = 0x8F9BAA
ICON_IN_LIT = 0x5CE05C
ICON_OUT_LIT = 0x4EAEFF
ICON_UNLIT = 0x4C5560
APP_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
APP_ICON_IN_PROGRAM = [s for s in APP_ICON_SIZES if s <= 64]
# Bar heights of the icon's graph, in sixteenths of the icon; bars and gaps
# sit on whole pixels at 16, 32, 48, 64, 128 and 256 pixels.
APP_BARS = [4, 7, 5, 9]
APP_SCALE = [0xFFF3B0, 0xFFC83C, 0xFF8A24, 0xE0481C]

# ---------------------------------------------------------------------------
# Images: a simple RGB(A) raster.


class Image:
    def __init__(self, width, height, fill=0x000000, alpha=False):
        self.width = width
        self.height = height
        self.alpha = alpha
        a = 0 if alpha else 255
        self.px = [[(fill >> 16 & 255, fill >> 8 & 255, fill & 255, a)] * width for _ in range(height)]

    def set(self, x, y, colour, a=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = (colour >> 16 & 255, colour >> 8 & 255, colour & 255, a)

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, colour)

    def frame(self, x, y, w, h, colour):
        for xx in range(x, x + w):
            self.set(xx, y, colour)
            self.set(xx, y + h - 1, colour)
        for yy in range(y, y + h):
            self.set(x, yy, colour)
            self.set(x + w - 1, yy, colour)

    def glyph(self, x, y, rows, colour, scale=1, ghost=None):
        """Draws a pixel-font glyph; ghost, when given, marks each unlit dot
        with one pixel, so a scaled glyph sits on a faint dot grid."""
        for ry, row in enumerate(rows):
            for rx, c in enumerate(row):
                if c == "#":
                    self.rect(x + rx * scale, y + ry * scale, scale, scale, colour)
                elif ghost is not None:
                    self.set(x + rx * scale, y + ry * scale, ghost)

    def text(self, x, y, s, colour, scale=1):
        """Small-font text, top of the cap height at y; returns the end x."""
        for i, ch in enumerate(s):
            if i:
                x += scale
            rows = SMALL[ch]
            self.glyph(x, y, rows, colour, scale)
            x += len(rows[0]) * scale
        return x


def text_width(s, scale=1):
    return (sum(len(SMALL[ch][0]) for ch in s) + len(s) - 1) * scale


def lerp_colour(stops, t):
    """Colour at t in [0, 1] along evenly spaced stops."""
    if len(stops) == 1:
        return stops[0]
    pos = t * (len(stops) - 1)
    i = min(int(pos), len(stops) - 2)
    f = pos - i
    a, b = stops[i], stops[i + 1]
    out = 0
    for shift in (16, 8, 0):
        ca, cb = a >> shift & 255, b >> shift & 255
        out |= int(round(ca + (cb - ca) * f)) << shift
    return out


# ---------------------------------------------------------------------------
# File formats.


def bmp_bytes(img):
    """24-bit uncompressed bottom-up Windows bitmap."""
    stride = (img.width * 3 + 3) & ~3
    data = bytearray()
    for y in range(img.height - 1, -1, -1):
        row = bytearray()
        for r, g, b, _ in img.px[y]:
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def png_bytes(img):
    """8-bit RGBA PNG."""

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    raw = bytearray()
    for row in img.px:
        raw.append(0)
        for px in row:
            raw += bytes(px)
    ihdr = struct.pack(">IIBBBBB", img.width, img.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def ico_dib(img):
    """One ICO entry: 32-bit BGRA DIB (double height) and its AND mask."""
    w, h = img.width, img.height
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for r, g, b, a in img.px[y]:
            xor += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(img.px[y]):
            if a == 0:  # fully transparent where the alpha says so
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return info + bytes(xor) + bytes(mask)


def ico_bytes(images):
    entries = [ico_dib(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, data in zip(images, entries):
        out += struct.pack("<BBBBHHII", img.width % 256, img.height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(entries)


OUT = ROOT


def write(path, data):
    path = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Skin pieces shared by both designs.

CELL_GAP = 1  # blank column at the right of each glyph cell


def glyph_strip(d, scale):
    gw = (5 + CELL_GAP) * scale
    img = Image(gw * 11, 7 * scale, d["panel"])
    for k, ch in enumerate("0123456789."):
        img.glyph(k * gw, 0, DIGITS[ch], d["digit"], scale, d.get("ghost"))
    return img


def badge(d, unit, width, scale):
    """Unit badge: the text's cap height sits on the digits' bottom row."""
    img = Image(width, 8 * scale, d["panel"])
    img.text(scale, 2 * scale, UNITS[unit], d["unit"], scale)
    return img


def bar_picture(stops, height):
    img = Image(1, height)
    for r in range(height):
        img.set(0, r, lerp_colour(stops, r / (height - 1) if height > 1 else 0))
    return img


def ghost_cells(img, d, x, y, count, scale):
    """Unlit digit matrices under cells that a number may leave untouched."""
    if "ghost" not in d:
        return
    for n in range(count):
        img.glyph(x + n * (5 + CELL_GAP) * scale, y, ["....."] * 7, None, scale, d["ghost"])


def skin_ini(d, window, sections):
    lines = ["; Generated by tools/skingen/skingen.py; edit the generator, not this file.", "[Window]"]
    for k, v in window:
        lines.append(f"{k}={v}")
    for name in DIRECTIONS:
        lines.append("")
        lines.append(f"[{name}]")
        for k, v in sections[name]:
            lines.append(f"{k}={v}")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def colour_number(rgb):
    """0xRRGGBB as the skin's colour number, red in the lowest byte."""
    r, g, b = rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255
    return f"0x{b << 16 | g << 8 | r:06X}"


def window_keys(w, h):
    return [
        ("BMP_Background", "background.bmp"),
        ("Width", w),
        ("Height", h),
        ("BMP_Char", "digits.bmp"),
        ("BMP_UnitKB", "unit_kb.bmp"),
        ("BMP_UnitMB", "unit_mb.bmp"),
        ("BMP_UnitKbps", "unit_kbps.bmp"),
        ("BMP_UnitMbps", "unit_mbps.bmp"),
    ]


def section_keys(name, d_row, graph, usage, value, unit):
    gx, gy, gw, gh = graph
    return [
        ("BMP_GraphBar", f"bar_{name.lower()}.bmp"),
        ("Graph_Color", colour_number(d_row["graph"])),
        ("Graph_Top", gy),
        ("Graph_Left", gx),
        ("Graph_Width", gw),
        ("Graph_Height", gh),
        ("Pos_Char_Usage_Top", usage[1]),
        ("Pos_Char_Usage_Left", usage[0]),
        ("Pos_Char_Value_Top", value[1]),
        ("Pos_Char_Value_Left", value[0]),
        ("Pos_Unit_Top", unit[1]),
        ("Pos_Unit_Left", unit[0]),
    ]


def write_skin(d, bg, strip, badges, bars, sections):
    folder = os.path.join("skin", d["name"])
    write(os.path.join(folder, "background.bmp"), bmp_bytes(bg))
    write(os.path.join(folder, "digits.bmp"), bmp_bytes(strip))
    for unit, img in badges.items():
        write(os.path.join(folder, f"unit_{unit.lower()}.bmp"), bmp_bytes(img))
    for name, img in bars.items():
        write(os.path.join(folder, f"bar_{name.lower()}.bmp"), bmp_bytes(img))
    write(os.path.join(folder, "skin.ini"), skin_ini(d, window_keys(*d["size"]), sections))


# ---------------------------------------------------------------------------
# skin/default: one row per direction, mark | usage % | rate unit | graph.


def build_default():
    d = DEFAULT
    w, h = d["size"]
    bg = Image(w, h, d["panel"])
    bg.frame(0, 0, w, h, d["border"])
    cell = 5 + CELL_GAP
    mark_x, usage_x, pct_x, value_x, unit_x, graph_x = 2, 9, 45, 54, 102, 122
    graph_w = w - 2 - graph_x
    for top in d["row_top"][1:]:
        for x in range(2, graph_x - 1):
            bg.set(x, top - 1, d["rule"])
    sections, bars = {}, {}
    for name, top in zip(DIRECTIONS, d["row_top"]):
        row = d["rows"][name]
        bg.glyph(mark_x, top + 2, row["mark"], row["mark_colour"])
        bg.glyph(pct_x, top + 2, SMALL["%%"], d["unit"])
        graph = (graph_x, top, graph_w, 11)
        bars[name] = bar_picture(row["bar"], graph[3])
        sections[name] = section_keys(name, row, graph, (usage_x, top + 2), (value_x, top + 2), (unit_x, top + 2))
    assert usage_x + 6 * cell <= pct_x and value_x + 8 * cell <= unit_x
    badge_w = max(text_width(s) for s in UNITS.values()) + 1
    assert unit_x + badge_w < graph_x
    badges = {u: badge(d, u, badge_w, 1) for u in UNITS}
    write_skin(d, bg, glyph_strip(d, 1), badges, bars, sections)


# ---------------------------------------------------------------------------
# skin/large: doubled dot-matrix digits in three rows, three graphs side by
# side below them, each under its own label.


def build_large():
    d = LARGE
    w, h = d["size"]
    s = 2
    cell = (5 + CELL_GAP) * s
    bg = Image(w, h, d["panel"])
    bg.frame(0, 0, w, h, d["border"])
    bg.frame(1, 1, w - 2, h - 2, d["edge"])
    mark_x, value_x = 7, 24
    unit_x = value_x + 8 * cell + 2
    badge_w = (max(text_width(t) for t in UNITS.values()) + 1) * s
    usage_x = unit_x + badge_w + 8
    pct_x = usage_x + 6 * cell
    assert pct_x + 3 * s + 6 <= w
    row_tops = [7, 27, 47]
    graph_top, graph_h, gap = 82, 34, 8
    graph_w = (w - 2 * 8 - 2 * gap) // 3
    sections, bars = {}, {}
    for i, (name, top) in enumerate(zip(DIRECTIONS, row_tops)):
        row = d["rows"][name]
        bg.glyph(mark_x, top, row["mark"], row["mark_colour"], s)
        ghost_cells(bg, d, value_x, top, 8, s)
        ghost_cells(bg, d, usage_x, top, 6, s)
        bg.text(pct_x, top + 2 * s, "%", d["unit"], s)
        gx = (w - 3 * graph_w - 2 * gap) // 2 + i * (graph_w + gap)
        bg.frame(gx - 1, graph_top - 1, graph_w + 2, graph_h + 2, d["frame"])
        bg.glyph(gx, graph_top - 11, row["mark"], row["mark_colour"])
        bg.text(gx + 8, graph_top - 9, row["label"], row["mark_colour"])
        graph = (gx, graph_top, graph_w, graph_h)
        bars[name] = bar_picture(row["bar"], graph_h)
        sections[name] = section_keys(name, row, graph, (usage_x, top), (value_x, top), (unit_x, top))
    badges = {u: badge(d, u, badge_w, s) for u in UNITS}
    write_skin(d, bg, glyph_strip(d, s), badges, bars, sections)


# ---------------------------------------------------------------------------
# Icons, drawn from shapes in unit coordinates with 4 x 4 supersampling so
# every size comes out smooth.

SUPER = 4


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit

    return inside


def arrow(cx, top, bottom, half_width, shaft, down):
    """Arrow inside [top, bottom]; the head is as tall as it is wide."""
    head = half_width * 2
    if down:
        pts = [
            (cx - shaft, top), (cx + shaft, top), (cx + shaft, bottom - head),
            (cx + half_width, bottom - head), (cx, bottom), (cx - half_width, bottom - head),
            (cx - shaft, bottom - head),
        ]
    else:
        pts = [
            (cx - shaft, bottom), (cx + shaft, bottom), (cx + shaft, top + head),
            (cx + half_width, top + head), (cx, top), (cx - half_width, top + head),
            (cx - shaft, top + head),
        ]
    return polygon(pts)


def render(size, layers):
    """layers: (inside(x, y), colour or colour(y)) from bottom to top."""
    img = Image(size, size, alpha=True)
    n = SUPER * SUPER
    for py in range(size):
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = (px + (sx + 0.5) / SUPER) / size
                    y = (py + (sy + 0.5) / SUPER) / size
                    for inside, colour in reversed(layers):
                        if inside(x, y):
                            c = colour(y) if callable(colour) else colour
                            acc[0] += c >> 16 & 255
                            acc[1] += c >> 8 & 255
                            acc[2] += c & 255
                            acc[3] += 1
                            break
            if acc[3]:
                img.px[py][px] = (
                    (acc[0] + acc[3] // 2) // acc[3],
                    (acc[1] + acc[3] // 2) // acc[3],
                    (acc[2] + acc[3] // 2) // acc[3],
                    (acc[3] * 255 + n // 2) // n,
                )
    return img


def snapper(size):
    """Moves a coordinate onto the nearest pixel edge of a size-pixel icon, so
    sizes that are not multiples of 16 stay crisp."""
    return lambda v: int(v * size + 0.5) / size


def tile_layers(size):
    snap = snapper(size)
    e = snap(1 / 16)
    return [
        (rounded_rect(0.0, 0.0, 1.0, 1.0, 0.2), ICON_TILE_EDGE),
        (rounded_rect(e, e, 1 - e, 1 - e, 0.15), ICON_TILE),
    ]


def activity_icon(size, lit_in, lit_out):
    layers = tile_layers(size)
    layers.append((arrow(5 / 16, 3 / 16, 13 / 16, 3 / 16, 1 / 16, True), ICON_IN_LIT if lit_in else ICON_UNLIT))
    layers.append((arrow(11 / 16, 3 / 16, 13 / 16, 3 / 16, 1 / 16, False), ICON_OUT_LIT if lit_out else ICON_UNLIT))
    return render(size, layers)


APP_BASE = 13 / 16  # bottom of the bars; the base line is the row below


def app_bars():
    """(x0, y0, x1, y1) of each bar: 2/16 wide with 1/16 gaps."""
    return [((3 + 3 * i) / 16, APP_BASE - h / 16, (5 + 3 * i) / 16, APP_BASE) for i, h in enumerate(APP_BARS)]


def app_scale_at(y):
    top = APP_BASE - max(APP_BARS) / 16
    return lerp_colour(APP_SCALE, min(max((y - top) / (APP_BASE - top), 0.0), 1.0))


def app_icon_layers(size):
    snap = snapper(size)
    layers = tile_layers(size)
    for x0, y0, x1, y1 in app_bars():
        layers.append((box(snap(x0), snap(y0), snap(x1), snap(y1)), app_scale_at))
    base = snap(APP_BASE)
    layers.append((box(snap(2 / 16), base, snap(14 / 16), base + max(snap(1 / 16), 1 / size)), ICON_TILE_EDGE))
    return layers


def build_icons():
    states = {"inout": (True, True), "in": (True, False), "out": (False, True), "idle": (False, False)}
    for name, (lit_in, lit_out) in states.items():
        imgs = [activity_icon(16, lit_in, lit_out), activity_icon(32, lit_in, lit_out)]
        write(os.path.join("images", f"{name}.ico"), ico_bytes(imgs))
    pictures = {size: render(size, app_icon_layers(size)) for size in APP_ICON_SIZES}
    for size, img in pictures.items():
        write(os.path.join("app", "icons", f"zindrel-{size}.png"), png_bytes(img))
    # The sizes the program shows itself, in the one format it reads anyway
    # for the activity icons.
    write(os.path.join("app", "icons", "zindrel.ico"), ico_bytes([pictures[s] for s in APP_ICON_IN_PROGRAM]))


def main(argv):
    global OUT
    OUT = argv[1] if len(argv) > 1 else ROOT
    build_default()
    build_large()
    build_icons()


if __name__ == "__main__":
    main(sys.argv)
