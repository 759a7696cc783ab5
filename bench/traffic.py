#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Steady UDP traffic over the loopback interface for the peer benchmark.

    traffic.py BYTES_PER_SECOND SECONDS

Sends datagrams from 127.0.0.1 to a socket of its own on 127.0.0.1 and
reads them back, paced every 20 ms, for at most SECONDS (bounded to an hour).
Nothing leaves the machine: both ends are loopback addresses. Large
datagrams keep the generator's own cost low; the meters only read counters.
"""
import socket
import sys
import time

DATAGRAM = 16384
TICK = 0.02


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: traffic.py BYTES_PER_SECOND SECONDS")
    rate = max(0, int(sys.argv[1]))
    seconds = min(3600.0, float(sys.argv[2]))
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", 0))
    receiver.setblocking(False)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = receiver.getsockname()
    payload = bytes(DATAGRAM)
    start = time.monotonic()
    sent = 0
    while True:
        now = time.monotonic()
        if now - start >= seconds:
            break
        # Whatever the schedule owes by now, in whole datagrams.
        due = int(rate * (now - start)) - sent
        while due >= DATAGRAM:
            sender.sendto(payload, target)
            sent += DATAGRAM
            due -= DATAGRAM
        while True:
            try:
                receiver.recv(DATAGRAM)
            except BlockingIOError:
                break
        time.sleep(TICK)


if __name__ == "__main__":
    main()
