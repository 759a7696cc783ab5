#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion file, sourced in bash and asked as bash asks it.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "${1:?the completion file}" || exit 1

# complete WORD...: the completions of the last word.
complete_words() {
  COMP_WORDS=(zindrel "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _zindrel
  echo "${COMPREPLY[*]}"
}

status=0
while IFS='|' read -r words expected; do
  read -ra argv <<<"$words"
  # A trailing blank in the case asks for a new, empty word.
  [[ "$words" == *" " ]] && argv+=("")
  got=$(complete_words "${argv[@]}")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: zindrel $words<TAB>: got '$got', expected '$expected'" >&2
    status=1
  fi
done <<'CASES'
--c|--config
--b|--bar
--bar |waybar i3bar plain
--bar w|waybar
--bar i3bar --i|--interface --interval
--bar plain --o|--once
--bar plain --b|--bits --bytes
--bar plain --u|--unit
--bar plain --unit |auto k M G
--bar plain --unit M|M
--bar=waybar --on|--once
--interface l|lo
--v|--version
--totals --c|--csv --check-allowance --config
--totals --j|--json
--totals --o|--openmetrics
--totals --p|--prometheus
--totals --a|--apps
--totals --d|--days
--totals --interface :|:physical :router
--bar plain --interface :|:router
--totals --days |
--a|--allowance
--allowance :|:physical :router
--allowance eth0 --r|--reset-day
--allowance eth0 --reset-day 3|3 30 31
--allowance eth0 --c|--clear --config
--allowance eth0 --limit |
--r|--record
--record --|--wait --config --metrics --help
--record --m|--metrics
--record --w|--wait
--record --wait --c|--config
CASES
[ "$status" -eq 0 ] && echo "completion: all cases passed"
exit "$status"
