# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. Where the settings live: a read-only program
# folder, the skin folder's spelling, and the autostart entry.

# A read-only program folder (a read-only bind mount in a mount namespace of
# the meter's own, which stops root too): the settings go to the user's
# config folder, made at the first save; a Zindrel.ini beside the program
# seeds the first run and is never written. --config overrides both. A
# config folder that cannot be made is the usual error box at exit.
case_settings_location() {
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a read-only bind mount needs root"; exit "$SKIP"; }
  prepare_meter_dir
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && ! touch "$1/probe"' \
    probe "$METER_DIR" 2>/dev/null ||
    { echo "SKIP: no read-only bind mount in a mount namespace here"; exit "$SKIP"; }
  write_script "${IDLE_LINK[@]}"
  # shellcheck disable=SC2016  # expanded by the inner shell
  METER_PREFIX=(unshare -m bash -c
    'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" && cd "$PWD" && exec "$@"'
    read-only)
  local user="$XDG_CONFIG_HOME/zindrel/Zindrel.ini"

  note "read-only folder, no file there"
  rm -f "$SETTINGS"
  start_meter
  expect_geometry "0 0 $(geometry "$METER_WINDOW" | cut -d' ' -f3-)" "first run"
  stop_meter TERM
  expect_clean_exit
  [ -f "$user" ] || fail "no settings in the user's folder: $(ls -la "$XDG_CONFIG_HOME")"
  [ "$(stat -c %a "$(dirname "$user")")" = 700 ] || fail "the made folder is not the user's alone"
  [ ! -e "$SETTINGS" ] || fail "settings appeared beside the program"

  note "read-only folder with a shipped Zindrel.ini"
  rm -rf "$XDG_CONFIG_HOME/zindrel"
  printf '[Main]\nLeft=60\nTop=50\nAlpha=255\nGraphType=1\n' >"$SETTINGS"
  local shipped
  shipped=$(md5sum <"$SETTINGS")
  start_meter
  read -r _ _ w h < <(geometry "$METER_WINDOW")
  expect_geometry "60 50 $w $h" "seeded from the shipped file"
  stop_meter TERM
  expect_clean_exit
  SETTINGS_SHIPPED=$SETTINGS
  SETTINGS=$user
  expect_ini Left 60
  expect_ini GraphType 1
  [ "$(md5sum <"$SETTINGS_SHIPPED")" = "$shipped" ] || fail "the shipped file was written"
  # From now on the user's own file counts.
  sed -i 's/^Left=.*/Left=90/' "$user"
  start_meter
  expect_geometry "90 50 $w $h" "second run from the user's file"
  stop_meter TERM
  expect_clean_exit

  note "XDG_CONFIG_HOME unset"
  (
    unset XDG_CONFIG_HOME
    start_meter
    stop_meter TERM
    expect_clean_exit
    [ -f "$HOME/.config/zindrel/Zindrel.ini" ] || fail "no settings in ~/.config/zindrel"
  ) || exit 1

  note "--config"
  METER_ARGS=(--config "$WORK/chosen.ini")
  start_meter
  stop_meter TERM
  expect_clean_exit
  METER_ARGS=()
  SETTINGS="$WORK/chosen.ini"
  expect_ini Left 0

  note "a config folder that cannot be made"
  printf 'not a folder' >"$WORK/blocker"
  (
    export XDG_CONFIG_HOME="$WORK/blocker"
    start_meter
    read -r x y w h < <(geometry "$METER_WINDOW")
    menu_key $((x + w / 2)) $((y + h / 2)) x
    wait_until 10 error_box >/dev/null || fail "no error box when the settings could not be saved"
    local box
    box=$(error_box)
    snapshot "$box" "$WORK/save-error.png"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --window "$box" Return
    exited() { ! kill -0 "$METER_PID" 2>/dev/null; }
    wait_until 10 exited || fail "the meter did not end after the error box"
    METER_STATUS=0
    wait "$METER_PID" || METER_STATUS=$?
    METER_PID=""
    expect_clean_exit
  ) || exit 1
  [ "$(cat "$WORK/blocker")" = "not a folder" ] || fail "the file in the way was changed"
  [ "$(md5sum <"$SETTINGS_SHIPPED")" = "$shipped" ] || fail "the shipped file was written"
}

# Settings made on Windows may spell the skin folder in any case.
case_skin_directory_case() {
  prepare_meter_dir
  settings Left=60 Top=50 Alpha=255 SkinDirectory=DEFAULT
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r skin_w skin_h < <(skin_size "$SKIN_DIR")
  expect_geometry "60 50 $skin_w $skin_h" "with SkinDirectory=DEFAULT"
  stop_meter TERM
  expect_clean_exit
  expect_ini SkinDirectory DEFAULT
}

# 「ログイン時に起動(&L)」 writes the autostart entry; its Exec starts this
# program with the same settings file; choosing it again removes the entry.
case_autostart() {
  prepare_meter_dir
  printf '[Main]\nLeft=120\nTop=90\nAlpha=255\n' >"$WORK/login.ini"
  write_script "${IDLE_LINK[@]}"
  METER_ARGS=(--config "$WORK/login.ini")
  start_meter
  METER_ARGS=()
  # A settings file named by --config has an entry of its own beside the
  # usual one, which stays untouched.
  local entry="" at
  at=$(geometry "$METER_WINDOW")
  read -r x y w h <<<"$at"
  menu_key $((x + w / 2)) $((y + h / 2)) l
  own_entry() {
    local found
    found=$(find "$XDG_CONFIG_HOME/autostart" -name 'org.example.Zindrel-*.desktop' 2>/dev/null)
    [ -n "$found" ] && entry=$found
  }
  wait_until 5 own_entry || fail "no autostart entry after ログイン時に起動(&L)"
  [ ! -e "$XDG_CONFIG_HOME/autostart/org.example.Zindrel.desktop" ] ||
    fail "the usual meter's entry was written for --config"
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec_line" = "$METER_DIR/Zindrel --config $WORK/login.ini" ] ||
    fail "the entry starts '$exec_line'"
  stop_meter TERM
  expect_clean_exit

  note "the entry's command"
  local -a command
  read -ra command <<<"$exec_line"
  (IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    exec "${command[@]}" >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
  wait_until 20 main_window >/dev/null || fail "the entry's command started no meter"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "started by the entry"
  menu_key $((x + w / 2)) $((y + h / 2)) l
  gone() { [ ! -e "$entry" ]; }
  wait_until 5 gone || fail "choosing ログイン時に起動(&L) again left the entry"
  stop_meter TERM
  expect_clean_exit
}
