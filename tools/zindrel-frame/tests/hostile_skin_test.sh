#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile skins of a few kilobytes that ask for gigabytes: zindrel-frame must
# refuse each with its message while its peak memory stays small. The run is
# bounded by an address-space limit (where the tool is not built with ASan,
# which reserves far more address space than it uses), so a regression fails
# fast instead of swapping; the peak is printed as a figure and checked.
# Usage: hostile_skin_test.sh ZINDREL_FRAME TINY_SKIN_DIR
set -u
tool=$1
tiny=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
limit_mib=512  # address space for the whole run
peak_mib=256   # resident peak allowed

asan=0
grep -qa __asan_init "$tool" && asan=1
# ASan's shadow memory, red zones and quarantine cost about as much again.
slack=1
[ "$asan" -eq 1 ] && slack=2

# rle FILE WIDTH HEIGHT: an RLE8 picture of 62 bytes whose only code ends it.
rle() {
  python3 - "$@" <<'EOF'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
palette = bytes([0x30, 0x20, 0x10, 0, 0, 0, 0, 0])
data = b"\0\1"
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(data), 0, 0, 2, 0)
off = 14 + len(info) + len(palette)
open(path, "wb").write(b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + info + palette + data)
EOF
}

# skin NAME KEY=VALUE...: the tiny skin with keys of section Window replaced.
skin() {
  local dir=$out/$1
  shift
  cp -r "$tiny" "$dir"
  local kv
  for kv in "$@"; do
    sed -i "s|^${kv%%=*}=.*|$kv|" "$dir/skin.ini"
  done
  echo "$dir"
}

# run NAME DIR EXPECTED_MESSAGE [EXPECTED_STATUS [PEAK_MIB]]
run() {
  local name=$1 dir=$2 want=$3 want_status=${4:-1} peak_limit=${5:-$peak_mib} status peak
  local -a bound=()
  [ "$asan" -eq 0 ] && bound=(prlimit --as=$((limit_mib * 1024 * 1024)) --)
  /usr/bin/time -f '%M' -o "$out/$name.peak" "${bound[@]}" \
    "$tool" "$dir" "$out/$name.bmp" </dev/null 2>"$out/$name.err"
  status=$?
  peak=$(($(tail -1 "$out/$name.peak") / 1024))
  echo "$name: exit $status, peak ${peak} MiB"
  if [ "$status" -ne "$want_status" ] || { [ -n "$want" ] && ! grep -qF "$want" "$out/$name.err"; }; then
    echo "FAIL $name: expected exit $want_status and '$want', got exit $status: $(head -3 "$out/$name.err")"
    fail=1
  fi
  if [ "$peak" -gt $((peak_limit * slack)) ]; then
    echo "FAIL $name: peak ${peak} MiB above $((peak_limit * slack)) MiB"
    fail=1
  fi
}

# 62 bytes asking for 16384 x 4096 (256 MiB).
dir=$(skin bomb BMP_Background=bomb.bmp)
rle "$dir/bomb.bmp" 16384 4096
run rle_bomb "$dir" "ファイル $dir/bomb.bmp の画像が大きすぎます (16384 x 4096)"

# One picture of 4096 x 4096 (64 MiB) named for all nine: two fit in the
# skin's budget, the third is refused.
dir=$(skin nine BMP_Background=big.bmp BMP_Char=big.bmp BMP_UnitKB=big.bmp BMP_UnitKbps=big.bmp \
  BMP_UnitMB=big.bmp BMP_UnitMbps=big.bmp)
sed -i 's|^BMP_GraphBar=.*|BMP_GraphBar=big.bmp|' "$dir/skin.ini"
rle "$dir/big.bmp" 4096 4096
run nine_times "$dir" "ファイル $dir/big.bmp の画像が大きすぎます (4096 x 4096)"

# plain FILE WIDTH HEIGHT [BYTES]: an uncompressed 32-bit picture whose file
# holds BYTES (by default all its pixels, as a sparse file).
plain() {
  python3 - "$@" <<'EOF'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, w * h * 4, 0, 0, 0, 0)
off = 14 + len(info)
size = off + w * h * 4
with open(path, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, off) + info)
    f.truncate(int(sys.argv[4]) if len(sys.argv) > 4 else size)
EOF
}

# 32 Mpixel in 128 MiB: within the skin's budget, over a picture's own bound,
# refused from its header with its own name.
dir=$(skin plain_32mpixel BMP_Background=wide.bmp)
plain "$dir/wide.bmp" 8192 4096
run plain_32mpixel "$dir" "ファイル $dir/wide.bmp の画像が大きすぎます (8192 x 4096)" 1 48

# A header promising 4096 x 4096 (64 MiB) in a file of 1 KiB.
dir=$(skin short_file BMP_Background=short.bmp)
plain "$dir/short.bmp" 4096 4096 1024
run short_file "$dir" "ファイル $dir/short.bmp は画像の途中で終わっています" 1 48

# 10 MiB of empty lines after a valid skin.ini.
dir=$(skin big_ini)
head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' '\n' >>"$dir/skin.ini"
run big_ini "$dir" "ファイル $dir/skin.ini は大きすぎるため読み込めません"

# Just under the limit: 1 MiB of blank lines, or of short keys, loads in
# little more memory than the file takes (not hundreds of times as much).
for row in "blank_lines \n" "short_keys a=\n"; do
  read -r name unit <<<"$row"
  dir=$(skin "$name")
  python3 - "$dir/skin.ini" "$unit" <<'EOF'
import sys
path, unit = sys.argv[1], sys.argv[2].encode().decode("unicode_escape")
text = open(path).read()
open(path, "a").write(unit * ((1024 * 1024 - len(text)) // len(unit)))
EOF
  run "$name" "$dir" "" 0 48
done

exit $fail
