#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the BMP fixtures into bmp/ beside this script.

Each good file encodes one of the small pictures the tests define; each bad
file is named after the fault it carries."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmp")

# 3x2 picture, top row first, colours 0xRRGGBB.
P6 = [[0xFF0000, 0x00FF00, 0x0000FF], [0xFFFFFF, 0x000000, 0x123456]]
PAL6 = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456]


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def file_header(size, off):
    return b"BM" + struct.pack("<IHHI", size, 0, 0, off)


def info_header(w, h, bpp, comp=0, size_image=0, clr_used=0, hsize=40, planes=1):
    hdr = struct.pack("<IiiHHIIiiII", hsize, w, h, planes, bpp, comp, size_image, 2835, 2835,
                      clr_used, 0)
    return hdr


def palette(colours, entry=4):
    out = b""
    for c in colours:
        bgr = bytes([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF])
        out += bgr + (b"\0" if entry == 4 else b"")
    return out


def assemble(header, extra, data, off=None):
    off = 14 + len(header) + len(extra) if off is None else off
    return file_header(14 + len(header) + len(extra) + len(data), off) + header + extra + data


def rows_bottom_up(rows):
    return b"".join(reversed(rows))


def px24(c):
    return bytes([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF])


def rgb24_rows(pic):
    return [pad4(b"".join(px24(c) for c in row)) for row in pic]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h = 3, 2
    r24 = rgb24_rows(P6)
    rgb24 = assemble(info_header(w, h, 24), b"", rows_bottom_up(r24))
    write("rgb24_bottom_up.bmp", rgb24)
    write("rgb24_top_down.bmp", assemble(info_header(w, -h, 24), b"", b"".join(r24)))

    r32 = [b"".join(px24(c) + b"\x80" for c in row) for row in P6]
    write("rgb32_alpha_ignored.bmp", assemble(info_header(w, h, 32), b"", rows_bottom_up(r32)))

    # Masks for R, G, B in byte order R G B X.
    rgbx = [b"".join(bytes([c >> 16, (c >> 8) & 0xFF, c & 0xFF, 0x55]) for c in row) for row in P6]
    write("bitfields32_rgbx.bmp",
          assemble(info_header(w, h, 32, comp=3), struct.pack("<III", 0xFF, 0xFF00, 0xFF0000),
                   rows_bottom_up(rgbx)))

    v4 = info_header(w, h, 32, comp=3, hsize=108)
    v4 += struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000) + b"\0" * (108 - 56)
    r32a = [b"".join(px24(c) + b"\x00" for c in row) for row in P6]
    write("v4_bitfields32.bmp", assemble(v4, b"", rows_bottom_up(r32a)))

    idx = [[0, 1, 2], [3, 4, 5]]
    r8 = [pad4(bytes(row)) for row in idx]
    v5 = info_header(w, h, 8, clr_used=6, hsize=124) + b"\0" * (124 - 40)
    write("v5_pal8.bmp", assemble(v5, palette(PAL6), rows_bottom_up(r8)))
    write("pal8_full_palette.bmp",
          assemble(info_header(w, h, 8), palette(PAL6 + [0x777777] * 250), rows_bottom_up(r8)))
    r4 = [pad4(bytes([(row[0] << 4) | row[1], row[2] << 4])) for row in idx]
    write("pal4_3x2.bmp", assemble(info_header(w, h, 4, clr_used=6), palette(PAL6),
                                   rows_bottom_up(r4)))

    core = lambda bpp: struct.pack("<IHHHH", 12, w, h, 1, bpp)
    write("core_rgb24.bmp", assemble(core(24), b"", rows_bottom_up(r24)))
    write("core_pal8.bmp", assemble(core(8), palette(PAL6 + [0] * 250, entry=3),
                                    rows_bottom_up(r8)))

    def rows16(pic):
        return [pad4(b"".join(struct.pack("<H", v) for v in row)) for row in pic]

    p555 = [[0x7C00, 0x03E0, 0x001F], [0x7FFF, 0x0000, (16 << 10) | (8 << 5) | 1]]
    write("rgb16_555.bmp", assemble(info_header(w, h, 16), b"", rows_bottom_up(rows16(p555))))
    p565 = [[0xF800, 0x07E0, 0x001F], [0xFFFF, 0x0000, (16 << 11) | (32 << 5) | 1]]
    write("bitfields16_565.bmp",
          assemble(info_header(w, h, 16, comp=3), struct.pack("<III", 0xF800, 0x07E0, 0x001F),
                   rows_bottom_up(rows16(p565))))

    # 10x2, 1 bit: top row alternates 1,0,...; bottom row is 0 but for the last two.
    top = bytes([0b10101010, 0b10000000])
    bottom = bytes([0b00000000, 0b11000000])
    write("pal1_10x2.bmp", assemble(info_header(10, 2, 1), palette([0x112233, 0xAABBCC]),
                                    pad4(bottom) + pad4(top)))

    # Index 5 with a two-colour table.
    write("pal8_index_beyond_palette.bmp",
          assemble(info_header(2, 1, 8, clr_used=2), palette([0x112233, 0xAABBCC]),
                   pad4(bytes([1, 5]))))

    # RLE8, 4x3 over the palette 0x101010, red, green, blue.
    pal_rle = [0x101010, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF]
    rle8 = bytes([4, 1, 0, 0,                  # bottom row: four of 1, end of line
                  0, 3, 2, 3, 2, 0, 0, 0,      # literal 2 3 2 (padded), end of line
                  0, 2, 2, 0, 2, 3, 0, 1])     # move right 2, two of 3, end of picture
    write("rle8_delta.bmp", assemble(info_header(4, 3, 8, comp=1, size_image=len(rle8),
                                                 clr_used=4), palette(pal_rle[:4]), rle8))
    # RLE4, 5x2: bottom row literal 1 2 3 then run 4 5; top row run 1 2 1 2 1.
    rle4 = bytes([0, 3, 0x12, 0x30, 2, 0x45, 0, 0, 5, 0x12, 0, 1])
    write("rle4_literal.bmp", assemble(info_header(5, 2, 4, comp=2, size_image=len(rle4),
                                                   clr_used=6), palette(pal_rle), rle4))

    # Faults.
    write("empty.bmp", b"")
    write("bad_magic.bmp", b"MB" + rgb24[2:])
    write("truncated_header.bmp", rgb24[:30])
    write("truncated_pixels.bmp", rgb24[:-1])
    write("huge_dimensions.bmp", assemble(info_header(100000, 100000, 24), b"", b""))
    write("too_many_pixels.bmp", assemble(info_header(16384, 8192, 1), palette([0, 0]), b""))
    write("zero_width.bmp", assemble(info_header(0, 2, 24), b"", b""))
    write("min_int_height.bmp", assemble(info_header(1, -2**31, 24), b"", b""))
    # 64 bytes whose header asks for 64 Mpixel: the end-of-picture code alone
    # would make the whole picture colour 0.
    bomb = b"\0\1"
    write("rle8_bomb_16384x4096.bmp",
          assemble(info_header(16384, 4096, 8, comp=1, size_image=len(bomb), clr_used=2),
                   palette([0x102030, 0]), bomb))
    write("two_planes.bmp", assemble(info_header(w, h, 24, planes=2), b"", rows_bottom_up(r24)))
    write("unknown_header_size.bmp",
          assemble(info_header(w, h, 24, hsize=64) + b"\0" * 24, b"", rows_bottom_up(r24)))
    write("bpp_2.bmp", assemble(info_header(w, h, 2), palette(PAL6[:4]), b"\0" * 8))
    write("jpeg_compression.bmp", assemble(info_header(w, h, 24, comp=4), b"", rows_bottom_up(r24)))
    write("bitfields_24bit.bmp",
          assemble(info_header(w, h, 24, comp=3), struct.pack("<III", 0xFF0000, 0xFF00, 0xFF),
                   rows_bottom_up(r24)))
    write("scattered_mask.bmp",
          assemble(info_header(w, h, 16, comp=3), struct.pack("<III", 0x0F0F, 0x00F0, 0xF000),
                   rows_bottom_up(rows16(p565))))
    write("mask_wider_than_16bit.bmp",
          assemble(info_header(w, h, 16, comp=3), struct.pack("<III", 0x1F0000, 0x07E0, 0x001F),
                   rows_bottom_up(rows16(p565))))
    write("pixel_offset_past_end.bmp", assemble(info_header(w, h, 24), b"", rows_bottom_up(r24),
                                                off=4000))
    write("pixel_offset_inside_header.bmp",
          assemble(info_header(w, h, 24), b"", rows_bottom_up(r24) + b"\0" * 30, off=20))
    write("palette_overlaps_pixels.bmp",
          assemble(info_header(w, h, 8), palette(PAL6), rows_bottom_up(r8)))
    write("rle8_top_down.bmp", assemble(info_header(4, -3, 8, comp=1, clr_used=4),
                                        palette(pal_rle[:4]), rle8))
    write("rle8_with_4bit.bmp", assemble(info_header(4, 3, 4, comp=1, clr_used=4),
                                         palette(pal_rle[:4]), rle8))
    write("rle8_cut_run.bmp", assemble(info_header(4, 3, 8, comp=1, clr_used=4),
                                       palette(pal_rle[:4]), rle8[:11]))
    write("rle8_no_end.bmp", assemble(info_header(4, 3, 8, comp=1, clr_used=4),
                                      palette(pal_rle[:4]), rle8[:12]))
    write("rle8_literal_past_end.bmp", assemble(info_header(4, 3, 8, comp=1, clr_used=4),
                                                palette(pal_rle[:4]), bytes([0, 200, 1, 2])))
    write("rle8_size_image_past_end.bmp",
          assemble(info_header(4, 3, 8, comp=1, size_image=500, clr_used=4),
                   palette(pal_rle[:4]), rle8))


if __name__ == "__main__":
    main()
