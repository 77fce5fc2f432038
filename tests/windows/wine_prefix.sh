#!/usr/bin/env bash
# Makes the private Wine prefix that the Windows tests run in, once per build folder
# (a new prefix takes about ten seconds), or ends its Wine server (--stop).
set -euo pipefail
wine=$1
wineserver=$2
prefix=$3
tmpdir=$4
mkdir -p "$tmpdir"
export WINEPREFIX=$prefix WINEDEBUG=-all TMPDIR=$tmpdir
# No .NET or HTML engine: console programs need neither, and Wine would try to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ "${5:-}" = "--stop" ]; then
  [ -d "$prefix" ] && "$wineserver" -k 2>/dev/null || true
  exit 0
fi
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  if ! "$wine" wineboot --init >"$prefix.log" 2>&1; then
    echo "wineboot failed to make $prefix:" >&2
    cat "$prefix.log" >&2
    exit 1
  fi
fi
# Windows without a display: the null driver draws none, yet windows are made, so a
# test can read a program's message box (the stand-in host's refusal).
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# Wait until the prefix is written out.
"$wineserver" -w
echo "Wine prefix ready: $prefix"
