# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. The meter on the real statistics library in a
# network namespace.

# The real statistics library in a network namespace of its own: two links,
# traffic on the second only, the default route on the first. The window
# shows an idle frame; moving the default route to the busy link moves the
# readings there without a restart, and moving it back makes them idle again.
case_route_follow() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v python3 >/dev/null; then
    echo "SKIP: needs root, ip (iproute2) and python3 for network namespaces"
    exit "$SKIP"
  fi
  # Globals: the exit trap runs after this function has returned.
  ROUTE_NS="zindrel-meter-$$" ROUTE_PEER="zindrel-peer-$$" ROUTE_TRAFFIC=""
  local ns=$ROUTE_NS peer=$ROUTE_PEER
  route_cleanup() {
    [ -n "${ROUTE_TRAFFIC:-}" ] && kill "$ROUTE_TRAFFIC" 2>/dev/null
    ip netns del "$ROUTE_NS" 2>/dev/null
    ip netns del "$ROUTE_PEER" 2>/dev/null
  }
  trap 'status=$?; route_cleanup; (exit $status); cleanup' EXIT
  ip netns add "$ns" && ip netns add "$peer" || fail "cannot make network namespaces"
  # No IPv6 on either side: an idle link then carries nothing of its own (the
  # peer's router solicitations would otherwise arrive as incoming traffic).
  local side
  for side in "$ns" "$peer"; do
    ip netns exec "$side" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  done
  local i
  for i in 1 2; do
    ip -n "$ns" link add "v$i" type veth peer name "p$i" netns "$peer" &&
      ip -n "$ns" addr add "10.$i.0.1/24" dev "v$i" && ip -n "$ns" link set "v$i" up &&
      ip -n "$peer" link set "p$i" up || fail "cannot set up link v$i"
  done
  ip -n "$ns" route add default via 10.1.0.2 dev v1 || fail "cannot add the default route"
  # Traffic on v2 only: a 1000-byte frame every 50 ms.
  ip netns exec "$ns" python3 -c '
import socket, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(("v2", 0))
frame = b"\xff" * 6 + b"\x02\0\0\0\0\x01" + b"\x88\xb5" + b"\x5a" * 986
while True:
    s.send(frame)
    time.sleep(0.05)
' &
  ROUTE_TRAFFIC=$!

  prepare_meter_dir
  ln -sf "$(dirname "$ZINDREL")/libifmeter.so.1" "$METER_DIR/libifmeter.so.1"
  settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1 \
    MaxTransfer_Total=1000 MaxTransfer_In=1000 MaxTransfer_Out=1000
  local idle="$WORK/idle.bmp" shot="$WORK/window.png"
  for _ in $(seq 60); do echo "0 0 0 0 0 0"; done | "$FRAME_TOOL" "$SKIN_DIR" "$idle" ||
    fail "zindrel-frame failed"

  (cd "$METER_DIR" && exec ip netns exec "$ns" ./Zindrel >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
  wait_until 20 main_window >/dev/null ||
    fail "the meter's window did not appear; its log: $(tail -5 "$WORK/meter.log")"
  METER_WINDOW=$(main_window)
  idle_frame() { snapshot "$METER_WINDOW" "$shot" && same_pixels "$shot" "$idle"; }
  busy_frame() { snapshot "$METER_WINDOW" "$shot" && ! same_pixels "$shot" "$idle"; }
  wait_until 8 idle_frame || fail "the idle link does not read idle ($(differing_pixels "$shot" "$idle") pixels differ)"

  note "default route to the busy link"
  ip -n "$ns" route replace default via 10.2.0.2 dev v2 || fail "cannot move the default route"
  wait_until 3 busy_frame || fail "the readings did not move to the busy link"
  cp "$shot" "$WORK/busy.png"
  sleep 1
  busy_frame || fail "the busy link's readings did not last"

  note "default route back to the idle link"
  ip -n "$ns" route replace default via 10.1.0.2 dev v1 || fail "cannot move the default route back"
  # The graphs need their width in ticks (36 x 100 ms) to scroll the traffic out.
  wait_until 10 idle_frame || fail "the readings did not move back to the idle link"
  stop_meter TERM
  expect_clean_exit
  expect_ini Adapter 0
  expect_ini AdapterName ""
}
