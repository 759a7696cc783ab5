# SPDX-License-Identifier: MIT
"""Netlink packing shared by the seed generators of the netlink fuzz targets
(make_*_seeds.py beside each reader's tests). A seed is in the targets' input
format: one byte choosing the sequence number, then datagrams as a 2-byte
little-endian length, a flag byte (1: cut by the socket) and the bytes."""
import os
import struct

NLMSG_ERROR, NLMSG_DONE = 2, 3
NLM_F_MULTI, NLM_F_DUMP_INTR = 2, 16
SEQ = 1


def pad(b):
    return b + b"\0" * (-len(b) % 4)


def attr(kind, value):
    return pad(struct.pack("=HH", 4 + len(value), kind) + value)


def msg(kind, flags, seq, payload=b"", extra=0):
    return pad(struct.pack("=IHHII", 16 + len(payload) + extra, kind, flags, seq, 0) + payload)


def done(seq, error=0, flags=NLM_F_MULTI):
    return msg(NLMSG_DONE, flags, seq, struct.pack("=i", error))


def error(seq, code):
    """An error answer echoing a (blank) request header, as the kernel sends."""
    return msg(NLMSG_ERROR, 0, seq, struct.pack("=i", code) + b"\0" * 16)


def seed(*datagrams, seq=SEQ):
    """One seed of the datagrams given; a (bytes, 1) pair is one cut by the socket."""
    out = bytes([seq])
    for d in datagrams:
        truncated = 0
        if isinstance(d, tuple):
            d, truncated = d
        out += struct.pack("<HB", len(d), truncated) + d
    return out


def write_seeds(parser, seeds):
    """Writes each named seed to fuzz/seeds/<parser>/."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", parser)
    os.makedirs(root, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
