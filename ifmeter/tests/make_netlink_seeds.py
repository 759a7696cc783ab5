#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the netlink fuzz seeds (fuzz/seeds/netlink/): hand-built dump
answers in the fuzz target's input format (see fuzz/netlinkseeds.py). Run it
again after changing a seed."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
from netlinkseeds import (  # noqa: E402
    NLM_F_DUMP_INTR, NLM_F_MULTI, SEQ, attr, done, error, msg, seed, write_seeds)

RTM_NEWLINK, RTM_DELLINK, RTM_NEWROUTE = 16, 17, 24
IFLA_IFNAME, IFLA_MTU, IFLA_STATS64, IFLA_WIRELESS = 3, 4, 23, 11
RTA_OIF, RTA_PRIORITY, RTA_TABLE, RTA_MULTIPATH = 4, 6, 15, 9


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
    "error_reply": seed(error(SEQ, -22)),
    "truncated_message": seed(msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0"), extra=40),
                              done(SEQ)),
    "cut_by_socket": seed((msg(RTM_NEWLINK, NLM_F_MULTI, SEQ, link(2, "eth0")), 1), done(SEQ)),
    "notifications": seed(msg(RTM_NEWLINK, 0, 0, link(3, "wlan0", False)
                              + attr(IFLA_WIRELESS, b"\1\2\3\4"))
                          + msg(RTM_DELLINK, 0, 0, link(4, "usb0", False))
                          + msg(RTM_NEWROUTE, 0, 0, route(24, 254, 2)), seq=0),
}

if __name__ == "__main__":
    write_seeds("netlink", SEEDS)
