# SPDX-License-Identifier: MIT
"""Checks the committed skins and icons: that they are what the generator
makes, that the skins are well-formed for the meter, and that nothing in a
skin's layout overlaps. Run: python3 -m unittest discover tools/skingen
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SKINS = ["default", "large"]
DIRECTIONS = ["Total", "Incoming", "Outgoing"]
GENERATED = [os.path.join("skin", s) for s in SKINS] + ["images", os.path.join("app", "icons")]
ACTIVITY_ICONS = ["inout", "in", "out", "idle"]
APP_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def read_ini(path):
    sections, current = {}, None
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1].lower(), {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key.strip().lower()] = value.strip()
    return sections


def integer(value):
    if value.lower().startswith("0x"):
        return int(value[2:], 16)
    if value.startswith("$"):
        return int(value[1:], 16)
    return int(value)


def read_bmp(path):
    """(width, height, rows of (r, g, b), top row first) of a 24-bit BMP."""
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    header, width, height, planes, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert magic == b"BM" and size == len(data), path
    assert (header, planes, bpp, compression) == (40, 1, 24, 0), path
    assert width > 0 and height > 0, path  # bottom-up
    stride = (width * 3 + 3) & ~3
    assert offset + stride * height <= len(data), path
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * stride
        rows.append([(data[base + 3 * x + 2], data[base + 3 * x + 1], data[base + 3 * x]) for x in range(width)])
    return width, height, rows


class Skin:
    def __init__(self, name):
        self.folder = os.path.join(ROOT, "skin", name)
        self.ini = read_ini(os.path.join(self.folder, "skin.ini"))
        window = self.ini["window"]
        self.width, self.height = integer(window["width"]), integer(window["height"])
        self.background = self.picture(window["bmp_background"])
        self.strip = self.picture(window["bmp_char"])
        self.badges = [self.picture(window[k]) for k in ("bmp_unitkb", "bmp_unitmb", "bmp_unitkbps", "bmp_unitmbps")]
        self.cell_w, self.cell_h = self.strip[0] // 11, self.strip[1]

    def picture(self, name):
        return read_bmp(os.path.join(self.folder, name))

    def section(self, direction):
        s = self.ini[direction.lower()]
        get = lambda k: integer(s[k.lower()])  # noqa: E731
        return {
            "usage": (get("Pos_Char_Usage_Left"), get("Pos_Char_Usage_Top"), 6 * self.cell_w, self.cell_h),
            "value": (get("Pos_Char_Value_Left"), get("Pos_Char_Value_Top"), 8 * self.cell_w, self.cell_h),
            "badge": (get("Pos_Unit_Left"), get("Pos_Unit_Top"), self.badges[0][0], self.badges[0][1]),
            "graph": (get("Graph_Left"), get("Graph_Top"), get("Graph_Width"), get("Graph_Height")),
            "colour": get("Graph_Color"),
            "bar": self.picture(s["bmp_graphbar"]),
        }


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class GeneratedFilesTest(unittest.TestCase):
    def test_committed_files_are_what_the_generator_makes(self):
        # A design change that was not regenerated, or output that changes
        # from run to run, shows up here as a differing file.
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(HERE, "skingen.py"), out], check=True)
            for folder in GENERATED:
                made = sorted(os.listdir(os.path.join(out, folder)))
                committed = sorted(
                    f for f in os.listdir(os.path.join(ROOT, folder)) if os.path.isfile(os.path.join(ROOT, folder, f))
                )
                self.assertEqual(made, committed, folder)
                for name in made:
                    with open(os.path.join(out, folder, name), "rb") as a, open(
                        os.path.join(ROOT, folder, name), "rb"
                    ) as b:
                        self.assertTrue(a.read() == b.read(), os.path.join(folder, name))


class SkinTest(unittest.TestCase):
    def test_pictures_fit_the_meter(self):
        for name in SKINS:
            with self.subTest(skin=name):
                skin = Skin(name)
                self.assertEqual(skin.background[:2], (skin.width, skin.height))
                self.assertEqual(skin.strip[0] % 11, 0, "glyph strip has unused columns")
                # The loader gives every badge the KB badge's size.
                self.assertEqual({b[:2] for b in skin.badges}, {skin.badges[0][:2]})
                for direction in DIRECTIONS:
                    s = skin.section(direction)
                    bar_w, bar_h, bar_rows = s["bar"]
                    self.assertGreaterEqual(bar_h, s["graph"][3], direction)
                    # The lowest levels use the bar's bottom rows: they must
                    # stand out from the graph colour.
                    c = s["colour"]
                    graph_rgb = (c & 255, c >> 8 & 255, c >> 16 & 255)
                    bottom = bar_rows[s["graph"][3] - 1][0]
                    self.assertGreater(sum(abs(p - q) for p, q in zip(bottom, graph_rgb)), 120, direction)

    def test_layout_elements_stay_inside_and_apart(self):
        for name in SKINS:
            with self.subTest(skin=name):
                skin = Skin(name)
                rects = []
                for direction in DIRECTIONS:
                    s = skin.section(direction)
                    for kind in ("usage", "value", "badge", "graph"):
                        x, y, w, h = s[kind]
                        self.assertTrue(
                            0 <= x and 0 <= y and x + w <= skin.width and y + h <= skin.height, (direction, kind)
                        )
                        rects.append(((direction, kind), s[kind]))
                for i, (a_name, a) in enumerate(rects):
                    for b_name, b in rects[i + 1 :]:
                        self.assertFalse(overlap(a, b), (a_name, b_name))

    def test_glyph_cells_differ_from_the_background_only_in_ink(self):
        # Leading zeros are not drawn, so those cells show the background.
        # Where a glyph copied over the background differs from it, it must
        # be the digit ink alone, or each number would sit in a visible box.
        for name in SKINS:
            with self.subTest(skin=name):
                skin = Skin(name)
                strip, bg = skin.strip[2], skin.background[2]
                cw, ch = skin.cell_w, skin.cell_h
                ink = set()
                for direction in DIRECTIONS:
                    s = skin.section(direction)
                    for kind, cells in (("usage", 6), ("value", 8)):
                        left, top = s[kind][:2]
                        for n in range(cells):
                            for k in range(11):
                                for y in range(ch):
                                    for x in range(cw):
                                        glyph = strip[y][k * cw + x]
                                        if glyph != bg[top + y][left + n * cw + x]:
                                            ink.add(glyph)
                self.assertEqual(len(ink), 1, ink)


class IconTest(unittest.TestCase):
    def test_activity_icons_hold_16_and_32_pixel_images_and_differ(self):
        seen = set()
        for name in ACTIVITY_ICONS:
            with self.subTest(icon=name):
                with open(os.path.join(ROOT, "images", name + ".ico"), "rb") as f:
                    data = f.read()
                self.assertEqual(struct.unpack_from("<HHH", data, 0), (0, 1, 2))
                sizes = []
                for i in range(2):
                    w, h, _, _, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
                    self.assertEqual((planes, bpp), (1, 32))
                    self.assertLessEqual(offset + size, len(data))
                    header, dw, dh, _, dbpp = struct.unpack_from("<IiiHH", data, offset)
                    self.assertEqual((header, dw, dh, dbpp), (40, w, 2 * h, 32))
                    mask = ((w + 31) // 32) * 4 * h
                    self.assertEqual(size, 40 + w * h * 4 + mask)
                    sizes.append(w)
                self.assertEqual(sizes, [16, 32])
                seen.add(data)
        self.assertEqual(len(seen), len(ACTIVITY_ICONS))

    def test_app_icons_are_valid_pngs_of_their_size(self):
        for size in APP_ICON_SIZES:
            with self.subTest(size=size):
                with open(os.path.join(ROOT, "app", "icons", f"zindrel-{size}.png"), "rb") as f:
                    data = f.read()
                self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
                pos, idat, ihdr = 8, b"", None
                while pos < len(data):
                    length, kind = struct.unpack_from(">I4s", data, pos)
                    payload = data[pos + 8 : pos + 8 + length]
                    (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
                    self.assertEqual(crc, zlib.crc32(kind + payload), kind)
                    if kind == b"IHDR":
                        ihdr = struct.unpack(">IIBBBBB", payload)
                    elif kind == b"IDAT":
                        idat += payload
                    pos += 12 + length
                self.assertEqual(ihdr, (size, size, 8, 6, 0, 0, 0))
                self.assertEqual(len(zlib.decompress(idat)), size * (1 + 4 * size))


if __name__ == "__main__":
    unittest.main()
