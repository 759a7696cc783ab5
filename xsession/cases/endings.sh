# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. How the meter ends: the signals of a session end,
# with dialogs open, with a save that cannot be written, and under nohup.

# First run without a settings file, ended by each of the signals a session
# end brings: the window opens at (0, 0) and the signal writes the file whole,
# with the defaults (interface 0 of 100 Mbit/s gives full scales of 12500000).
case_first_run_signals() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  for signal in TERM HUP INT; do
    note "SIG$signal"
    rm -f "$SETTINGS"
    start_meter
    read -r _ _ w h < <(geometry "$METER_WINDOW")
    expect_geometry "0 0 $w $h" "at first start"
    stop_meter "$signal"
    expect_clean_exit
    [ -f "$SETTINGS" ] || fail "SIG$signal wrote no settings file"
    local row
    for row in Top=0 Left=0 Interval=1000 Alpha=200 FixPosition=0 StayOnTop=0 GraphType=0 \
      SkinDirectory=default Adapter=0 MaxTransfer_Total=12500000 MaxTransfer_In=12500000 \
      MaxTransfer_Out=12500000 UnitBps=1; do
      expect_ini "${row%%=*}" "${row#*=}"
    done
  done
}

# end_within_a_second SIGNAL WHAT: the meter, whatever it shows, ends within
# a second of the signal, with status 0.
end_within_a_second() {
  local signal=$1 what=$2 start elapsed
  start=$(date +%s%N)
  kill "-$signal" "$METER_PID" 2>/dev/null || fail "$what: the meter was no longer running"
  meter_gone() { ! kill -0 "$METER_PID" 2>/dev/null; }
  wait_until 5 meter_gone || fail "$what: the meter still runs 5 s after SIG$signal"
  elapsed=$((($(date +%s%N) - start) / 1000000))
  METER_STATUS=0
  wait "$METER_PID" || METER_STATUS=$?
  METER_PID=""
  note "$what: ended ${elapsed} ms after SIG$signal"
  [ "$elapsed" -le 1000 ] || fail "$what: the meter took ${elapsed} ms to end after SIG$signal"
  expect_clean_exit
}

# A termination signal ends the meter within a second whatever is open: the
# error box of a skin that failed at start-up, the options dialog, the About
# dialog. Each time the settings are saved, the ones read kept as they were.
case_signals_with_dialogs() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"

  note "start-up error box"
  settings Left=120 Top=90 Alpha=255 SkinDirectory=no-such-skin
  launch_meter
  wait_until 20 meter_dialog >/dev/null ||
    fail "no error box for a missing skin; log: $(tail -5 "$WORK/meter.log")"
  end_within_a_second TERM "with the start-up error box open"
  expect_ini SkinDirectory no-such-skin
  expect_ini Left 120
  expect_ini Interval 1000

  local key dialog signal
  for row in "o TERM options" "v HUP About" "o INT options"; do
    read -r key signal dialog <<<"$row"
    note "$dialog dialog, SIG$signal"
    settings Left=200 Top=150 Alpha=255
    start_meter
    read -r x y w h < <(geometry "$METER_WINDOW")
    menu_key $((x + w / 2)) $((y + h / 2)) "$key"
    wait_until 10 meter_dialog >/dev/null || fail "the $dialog dialog did not open"
    end_within_a_second "$signal" "with the $dialog dialog open"
    expect_ini Left 200
    expect_ini Interval 1000
  done
}

# A save that cannot be written (the meter's folder and the home read-only,
# even for root, in a mount namespace of the meter's own): SIGTERM still ends
# the meter within a second, with no box, saying on stderr why nothing was
# saved; the settings file is as it was.
case_failed_save_at_signal() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  settings Left=200 Top=150 Alpha=255
  local before
  before=$(cat "$SETTINGS")
  unshare -m true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit "$SKIP"; }
  METER_PREFIX=(unshare -m bash -c 'for d in "$@"; do mount --bind "$d" "$d" &&
    mount -o remount,bind,ro "$d" || exit 1; done; exec ./Zindrel' bind "$METER_DIR" "$HOME")
  start_meter
  METER_PREFIX=()
  xdotool mousemove 5 5  # anywhere, so nothing waits for the pointer
  end_within_a_second TERM "with a save that fails"
  # The folder beside the program cannot be written, so the settings belong
  # in the user's folder, which cannot be made either.
  grep -q "settings not saved: .*Zindrel.ini に書き込めません" "$WORK/meter.log" ||
    fail "nothing on stderr says why the settings were not saved: $(tail -3 "$WORK/meter.log")"
  [ "$(cat "$SETTINGS")" = "$before" ] || fail "the settings file changed"
  [ ! -e "$XDG_CONFIG_HOME/zindrel" ] || fail "something was written to $XDG_CONFIG_HOME/zindrel"
}

# Started with SIGHUP ignored (as nohup starts it), the meter survives a
# SIGHUP; SIGTERM still saves and ends it.
case_nohup() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  settings Left=200 Top=150 Alpha=255
  METER_PREFIX=(bash -c 'trap "" HUP; exec "$@"' nohup-like)
  start_meter
  METER_PREFIX=()
  kill -HUP "$METER_PID"
  sleep 1
  kill -0 "$METER_PID" 2>/dev/null || fail "a SIGHUP ignored at start ended the meter"
  main_window >/dev/null || fail "the window went away after SIGHUP"
  rm -f "$SETTINGS"
  end_within_a_second TERM "after an ignored SIGHUP"
  expect_ini Left 200
}
