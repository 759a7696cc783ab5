#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the link dump fuzz seeds (fuzz/seeds/links/): hand-built answers to
an RTM_GETLINK dump in the fuzz target's input format (see
fuzz/netlinkseeds.py). Run it again after changing a seed."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
from netlinkseeds import (  # noqa: E402
    NLM_F_DUMP_INTR, NLM_F_MULTI, SEQ, attr, done, error, msg, seed, write_seeds)

RTM_NEWLINK, RTM_DELLINK = 16, 17
IFLA_ADDRESS, IFLA_IFNAME, IFLA_LINK, IFLA_MASTER, IFLA_STATS = 1, 3, 5, 10, 7
IFLA_LINKINFO, IFLA_STATS64, IFLA_INFO_KIND = 18, 23, 1
IFF_UP, IFF_LOOPBACK = 1, 8


def link(index, name, kind=None, lower=0, master=0, flags=IFF_UP, stats64=64, stats32=False):
    body = struct.pack("=BBHiII", 0, 0, 1, index, flags, 0)
    body += attr(IFLA_IFNAME, name.encode() + b"\0")
    body += attr(IFLA_ADDRESS, bytes([2, 0, 0, 0, 0, index & 0xff]))
    if kind:
        body += attr(IFLA_LINKINFO, attr(IFLA_INFO_KIND, kind.encode() + b"\0"))
    if lower:
        body += attr(IFLA_LINK, struct.pack("=i", lower))
    if master:
        body += attr(IFLA_MASTER, struct.pack("=i", master))
    if stats32:
        body += attr(IFLA_STATS, struct.pack("=6I", 1, 2, 300, 400, 0, 0))
    if stats64:
        body += attr(IFLA_STATS64, struct.pack("=8Q", 10, 20, 1000, 2000, 0, 0, 0, 0)[:stats64])
    return body


def newlink(body, flags=NLM_F_MULTI, seq=SEQ, extra=0):
    return msg(RTM_NEWLINK, flags, seq, body, extra)


SEEDS = {
    "host_complete": seed(
        newlink(link(1, "lo", flags=IFF_UP | IFF_LOOPBACK)) + newlink(link(2, "bond0", "bond"))
        + newlink(link(3, "eno1", master=2)) + newlink(link(4, "eno2", master=2)),
        newlink(link(5, "eno1.10", "vlan", lower=3)) + newlink(link(6, "br0", "bridge"))
        + newlink(link(7, "veth0", "veth", lower=8, master=6)) + newlink(link(9, "wg0", "wireguard"))
        + done(SEQ)),
    "other_sequence": seed(newlink(link(9, "old"), seq=0) + done(0),
                           newlink(link(2, "eth0")) + done(SEQ)),
    "dump_interrupted": seed(newlink(link(2, "eth0"), NLM_F_MULTI | NLM_F_DUMP_INTR)
                             + done(SEQ, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)),
    "truncated_message": seed(newlink(link(2, "eth0"), extra=40), done(SEQ)),
    "cut_by_socket": seed((newlink(link(2, "eth0")), 1), done(SEQ)),
    "short_attributes": seed(newlink(link(2, "eth0", stats64=12, stats32=True))
                             + newlink(link(3, "eth1", stats64=0)) + done(SEQ)),
    "error_reply": seed(error(SEQ, -1)),
    # Unasked notices (sequence 0), one per datagram: a link changed, two
    # deleted (one without counters), one notice cut by the socket.
    "deletion_notices": seed(msg(RTM_NEWLINK, 0, 0, link(3, "eth1")),
                             msg(RTM_DELLINK, 0, 0, link(7, "veth0", "veth", lower=8)),
                             msg(RTM_DELLINK, 0, 0, link(8, "veth1", "veth", stats64=0)),
                             (msg(RTM_DELLINK, 0, 0, link(9, "veth2")), 1)),
}

if __name__ == "__main__":
    write_seeds("links", SEEDS)
