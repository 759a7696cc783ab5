#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the sock_diag fuzz seeds (fuzz/seeds/sockdiag/): hand-built answers
to TCP socket and address dumps in the fuzz target's input format (see
fuzz/netlinkseeds.py). Run it again after changing a seed."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
from netlinkseeds import (  # noqa: E402
    NLMSG_ERROR, NLM_F_DUMP_INTR, NLM_F_MULTI, SEQ, attr, done, msg, seed, write_seeds)

SOCK_DIAG_BY_FAMILY, RTM_NEWADDR = 20, 20
INET_DIAG_INFO = 2
IFA_ADDRESS, IFA_LOCAL = 1, 2
AF_INET, AF_INET6 = 2, 10
TCP_INFO_SIZE, BYTES_ACKED, BYTES_RECEIVED = 232, 120, 128


def tcp(inode, received, sent, family=AF_INET, info_size=TCP_INFO_SIZE, local=b"\xc0\x00\x02\x01"):
    src = local.ljust(16, b"\0")
    dst = b"\xc6\x33\x64\x07".ljust(16, b"\0")
    body = struct.pack("=BBBB", family, 1, 0, 0)
    body += struct.pack(">HH", 40000, 443) + src + dst + struct.pack("=III", 0, inode * 3, 0)
    body += struct.pack("=IIIII", 0, 0, 0, 1000, inode)
    info = bytearray(TCP_INFO_SIZE)
    struct.pack_into("=Q", info, BYTES_ACKED, sent)
    struct.pack_into("=Q", info, BYTES_RECEIVED, received)
    return body + attr(INET_DIAG_INFO, bytes(info[:info_size]))


def address(index, family, local):
    body = struct.pack("=BBBBI", family, 24 if family == AF_INET else 64, 0, 0, index)
    return body + attr(IFA_ADDRESS, local) + attr(IFA_LOCAL, local)


def sock(seq, *args, flags=NLM_F_MULTI, **kw):
    return msg(SOCK_DIAG_BY_FAMILY, flags, seq, tcp(*args, **kw))


mapped = b"\0" * 10 + b"\xff\xff" + b"\xc0\x00\x02\x01"
SEEDS = {
    "sockets_complete": seed(sock(SEQ, 1, 5000, 700) + sock(SEQ, 2, 1, 2, family=AF_INET6, local=mapped),
                             done(SEQ)),
    "addresses_complete": seed(msg(RTM_NEWADDR, NLM_F_MULTI, SEQ, address(1, AF_INET, b"\x7f\0\0\x01"))
                               + msg(RTM_NEWADDR, NLM_F_MULTI, SEQ,
                                     address(2, AF_INET, b"\xc0\x00\x02\x01")), done(SEQ)),
    "short_tcp_info": seed(sock(SEQ, 3, 9, 9, info_size=BYTES_RECEIVED + 7), done(SEQ)),
    "other_sequence": seed(sock(SEQ + 1, 4, 1, 1) + sock(SEQ, 5, 1, 1), done(SEQ)),
    "dump_interrupted": seed(sock(SEQ, 6, 1, 1, flags=NLM_F_MULTI | NLM_F_DUMP_INTR), done(SEQ)),
    "error_reply": seed(msg(NLMSG_ERROR, 0, SEQ, struct.pack("=i", -22))),
    "truncated_message": seed(msg(SOCK_DIAG_BY_FAMILY, NLM_F_MULTI, SEQ, tcp(7, 1, 1), extra=64)),
    "cut_by_socket": seed((sock(SEQ, 8, 1, 1), 1), done(SEQ)),
}

if __name__ == "__main__":
    write_seeds("sockdiag", SEEDS)
