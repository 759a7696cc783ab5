#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the Wi-Fi fuzz seeds (fuzz/seeds/nl80211/): hand-built answers to
a family lookup and to a station dump of interface 3 in family 0x1c, in the
fuzz target's input format (see fuzz/netlinkseeds.py). Run it again after
changing a seed."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
from netlinkseeds import (  # noqa: E402
    NLM_F_DUMP_INTR, NLM_F_MULTI, SEQ, attr, done, error, msg, seed, write_seeds)

GENL_ID_CTRL, CTRL_CMD_NEWFAMILY, CTRL_ATTR_FAMILY_ID, CTRL_ATTR_FAMILY_NAME = 16, 1, 1, 2
FAMILY, WLAN = 0x1C, 3
NL80211_CMD_NEW_STATION, NL80211_ATTR_IFINDEX, NL80211_ATTR_STA_INFO = 19, 3, 21
NL80211_STA_INFO_TX_BITRATE = 8
NL80211_RATE_INFO_BITRATE, NL80211_RATE_INFO_BITRATE32 = 1, 5


def generic(cmd, attributes):
    return struct.pack("=BBH", cmd, 1, 0) + attributes


def station(seq, ifindex, rate_info, flags=NLM_F_MULTI, kind=FAMILY):
    info = attr(NL80211_STA_INFO_TX_BITRATE, rate_info)
    body = attr(NL80211_ATTR_IFINDEX, struct.pack("=I", ifindex)) + attr(NL80211_ATTR_STA_INFO, info)
    return msg(kind, flags, seq, generic(NL80211_CMD_NEW_STATION, body))


def rate32(v):
    return attr(NL80211_RATE_INFO_BITRATE32, struct.pack("=I", v))


def rate16(v):
    return attr(NL80211_RATE_INFO_BITRATE, struct.pack("=H", v))


def family(seq, ident):
    body = attr(CTRL_ATTR_FAMILY_NAME, b"nl80211\0") + attr(CTRL_ATTR_FAMILY_ID,
                                                           struct.pack("=H", ident))
    return msg(GENL_ID_CTRL, 0, seq, generic(CTRL_CMD_NEWFAMILY, body))


SEEDS = {
    "family_found": seed(family(SEQ, FAMILY)),
    "family_absent": seed(error(SEQ, -2)),
    "both_rates": seed(station(SEQ, WLAN, rate16(8667) + rate32(8667)) + done(SEQ)),
    "rate32_only": seed(station(SEQ, WLAN, rate32(115294)), done(SEQ)),
    "rate16_only": seed(station(SEQ, WLAN, rate16(540)) + done(SEQ)),
    "two_stations": seed(station(SEQ, WLAN, rate16(540)) + station(SEQ, WLAN, rate32(8667))
                         + done(SEQ)),
    "no_station": seed(done(SEQ)),
    "not_wifi": seed(error(SEQ, -95)),
    "other_sequence": seed(station(0, WLAN, rate32(8667)) + done(0),
                           station(SEQ, WLAN, rate16(540)) + done(SEQ)),
    "other_interface": seed(station(SEQ, WLAN + 1, rate32(8667)) + done(SEQ)),
    "short_rate": seed(station(SEQ, WLAN, attr(NL80211_RATE_INFO_BITRATE32, b"\1\2")) + done(SEQ)),
    "dump_interrupted": seed(station(SEQ, WLAN, rate32(8667), NLM_F_MULTI | NLM_F_DUMP_INTR)
                             + done(SEQ)),
    "truncated_message": seed(msg(FAMILY, NLM_F_MULTI, SEQ, generic(NL80211_CMD_NEW_STATION, b""),
                                  extra=40), done(SEQ)),
    "cut_by_socket": seed((station(SEQ, WLAN, rate32(8667)), 1), done(SEQ)),
}

if __name__ == "__main__":
    write_seeds("nl80211", SEEDS)
