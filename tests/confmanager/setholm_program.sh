#!/usr/bin/env bash
# Setholm starts, keeps running with its window until stopped, and needs no database or office library.
set -u
program="$1"
libs=$(ldd "$program") || { echo "ldd failed"; exit 1; }
if grep -E 'libfbclient|libuno|libreoffice|libsal|libcppu' <<<"$libs"; then
    echo "Setholm links a library it must not"; exit 1
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/Setholm"
printf 'Demo=/tmp/demo.xmd\r\n' > "$dir/ConfList.ini"
QT_QPA_PLATFORM=offscreen timeout 3 "$dir/Setholm" > "$dir/out.txt" 2>&1
status=$?
# 124: still running when the time ran out, so it started and waited in its window.
if [ "$status" -ne 124 ]; then
    echo "Setholm ended with $status:"; cat "$dir/out.txt"; exit 1
fi
