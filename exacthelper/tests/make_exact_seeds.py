#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the exact helper's fuzz seeds: records as the meter reads them
(fuzz/seeds/exactrecords/) and destroy datagrams as the helper reads them
(fuzz/seeds/destroyevents/). Run it again after changing a seed."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "seeds")


def record(cookie, received, sent):
    return struct.pack("=IIQQQ", 0x3152585A, 0, cookie, received, sent)


def destroyed(cookie, received, sent, state=7, info_size=232):
    body = struct.pack("=BBBB", 2, state, 0, 0)
    body += struct.pack(">HH", 40000, 443) + bytes(32) + struct.pack("=IQ", 0, cookie)
    body += struct.pack("=IIIII", 0, 0, 0, 0, 0)
    info = bytearray(info_size)
    if info_size >= 136:
        struct.pack_into("=Q", info, 120, sent)
        struct.pack_into("=Q", info, 128, received)
    rta = struct.pack("=HH", 4 + len(info), 2) + bytes(info)
    rta += bytes(-len(rta) % 4)
    payload = body + rta
    return struct.pack("=IHHII", 16 + len(payload), 20, 0, 0, 0) + payload


SEEDS = {
    "exactrecords": {
        "two_records": record(1, 5001, 1008) + record(2, 0, 0),
        "cut_short": (record(1, 5001, 1008) + record(2, 0, 0))[:-3],
    },
    "destroyevents": {
        "two_closed": destroyed(7, 5001, 1008) + destroyed(8, 10_000_001, 8),
        "old_tcp_info": destroyed(9, 1, 1, info_size=104),
        "cut_short": destroyed(7, 5001, 1008)[:-20],
    },
}

for folder, seeds in SEEDS.items():
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(ROOT, folder, name), "wb") as out:
            out.write(data)
