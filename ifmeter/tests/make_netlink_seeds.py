#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the netlink fuzz seeds (fuzz/seeds/netlink/): hand-built dump
answers in the fuzz target's input format, one byte choosing the sequence
number, then datagrams as a 2-byte little-endian length, a flag byte (1: cut
by the socket) and the bytes. Run it again after changing a seed."""
import os
import struct

NLMSG_ERROR, NLMSG_DONE = 2, 3
RTM_NEWLINK, RTM_DELLINK, RTM_NEWROUTE = 16, 17, 24
NLM_F_MULTI, NLM_F_DUMP_INTR = 2, 16
IFLA_IFNAME, IFLA_MTU, IFLA_STATS64, IFLA_WIRELESS = 3, 4, 23, 11
RTA_OIF, RTA_PRIORITY, RTA_TABLE, RTA_MULTIPATH = 4, 6, 15, 9
SEQ = 1


def pad(b):
    return b + b"\0" * (-len(b) % 4)


def attr(kind, value):
    return pad(struct.pack("=HH", 4 + len(value), kind) + value)


def msg(kind, flags, seq, payload=b"", extra=0):
    return pad(struct.pack("=IHHII", 16 + len(payload) + extra, kind, flags, seq, 0) + payload)


def link(index, name, stats=True):
    body = struct.pack("=BBHiII", 0, 0, 1, index, 0x1043, 0)
    body += attr(IFLA_IFNAME, name.encode() + b"\0") + attr(IFLA_MTU, struct.pack("=I", 1500))
    if stats:
        body += attr(IFLA_STATS64, struct.pack("=8Q", 10, 20, 1000, 2000, 0, 0, 0, 0))
    return body


def route(dst_len, table, oif, multipath=False):
    body = struct.pack("=BBBBBBBBI", 2, dst_len, 0, 0, table if table < 256 else 0, 3, 0, 1, 0)
    body += attr(RTA_TABLE, struct.pack("=I", table)) + attr(RTA_PRIORITY, struct.pack("=I", 100))
    if multipath:
        body += attr(RTA_MULTIPATH, struct.pack("=HBBi", 8, 0, 0, oif))
    else:
        body += attr(RTA_OIF, struct.pack("=i", oif))
    return body


def done(seq, error=0, flags=NLM_F_MULTI):
    return msg(NLMSG_DONE, flags, seq, struct.pack("=i", error))


def seed(*datagrams, seq=SEQ):
    out = bytes([seq])
    for d in datagrams:
        truncated = 0
        if isinstance(d, tuple):
            d, truncated = d
        out += struct.pack("<HB", len(d), truncated) + d
    return out


SEEDS = {
    "links_complete": seed(msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(1, "lo"))
                           + msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0")), done(SEQ)),
    "routes_complete": seed(msg(RTM_NEWROUTE, NLM_F_MULTI, SEQ, route(0, 254, 2))
                            + msg(RTM_NEWROUTE, NLM_F_MULTI, SEQ, route(0, 1000, 3, True))
                            + done(SEQ)),
    "other_sequence": seed(msg(RTM_NEWLINK, NLM_F_MULTI, 0, link(9, "old")) + done(0),
                           msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0")) + done(SEQ)),
    "dump_interrupted": seed(msg(RTM_NEWLINK, NLM_F_MULTI | NLM_F_DUMP_INTR, SEQ, link(2, "eth0"))
                             + done(SEQ, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)),
    "done_with_error": seed(msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0")) + done(SEQ, -105)),
    "error_reply": seed(msg(NLMSG_ERROR, 0, SEQ, struct.pack("=i", -22) + b"\0" * 16)),
    "truncated_message": seed(msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0"), extra=40),
                              done(SEQ)),
    "cut_by_socket": seed((msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0")), 1), done(SEQ)),
    "notifications": seed(msg(RTM_NEWLINK, 0, 0, link(3, "wlan0", False)
                              + attr(IFLA_WIRELESS, b"\1\2\3\4"))
                          + msg(RTM_DELLINK, 0, 0, link(4, "usb0", False))
                          + msg(RTM_NEWROUTE, 0, 0, route(24, 254, 2)), seq=0),
}

if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "seeds",
                        "netlink")
    os.makedirs(root, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
