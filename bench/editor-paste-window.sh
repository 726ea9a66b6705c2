#!/usr/bin/env bash
# In the window on a virtual X display (Xvfb, openbox): the main screen's transcript clicked, which
# opens the editor sheet (and a click on its text, for builds whose editor did not take the keys as
# it opened), then Ctrl+V of 1 MB of prose from the desktop's clipboard, ten keys typed straight
# after it and a click on the editor's Save. Prints, for each program given, alternating between
# them ROUNDS times (3 unless set), the seconds from the paste until the Save was taken (the
# console's "save pressed "): the window takes its input in order, so the paste and the ten keys
# were applied by then (a window that froze draws nothing, so the frames alone cannot tell). A run
# gives up after LIMIT seconds (300); each checks that the editor's Save, then SIGTERM, stored the
# pasted text with the ten keys after it, in order. Usage: bench/editor-paste-window.sh PROGRAM...
# (e.g. a Release build of an earlier commit and build-bench/cli/quillora); KB=1024 sets the size.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in Xvfb xdotool openbox xclip; do
  command -v $tool >/dev/null || { echo "needs $tool (xvfb, xdotool, openbox, xclip)" >&2; exit 1; }
done
[ $# -gt 0 ] || { echo "usage: bench/editor-paste-window.sh PROGRAM..." >&2; exit 1; }
programs=("$@")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
limit=${LIMIT:-300}
export QUILLORA_BUNDLE=${QUILLORA_BUNDLE:-$PWD/resources}

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display")
export GDK_BACKEND=x11 GTK_A11Y=none
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
sleep 1

python3 - "$work/paste.txt" "${KB:-1024}" <<'PY'
import sys
line = "She opened the window and looked at the garden, and the garden looked back.\n"
size = int(sys.argv[2]) << 10
with open(sys.argv[1], "w") as out:
    out.write((line * (size // len(line) + 1))[:size - 12] + "END-OF-PASTE")
PY
keys=XYZabcdefg

monotonic() { python3 -c 'import time; print(time.monotonic())'; }
logged() { grep -qx "$2" "$1/Library/Logs/console.log" 2>/dev/null; }
# A point of the phone's screen (390 x 844 points) as a pixel of the window that fits it.
click_at() {
  local id=$1 x=$2 y=$3 WIDTH HEIGHT px py
  eval "$(xdotool getwindowgeometry --shell "$id")"
  read -r px py < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$x" -v y="$y" 'BEGIN {
    s = w / 390; if (h / 844 < s) s = h / 844
    printf "%d %d\n", (w - 390 * s) / 2 + x * s, (h - 844 * s) / 2 + y * s }')
  xdotool mousemove --window "$id" "$px" "$py" click 1
}
run() { # PROGRAM: seconds from the paste to the last frame after the keys
  local program=$1 home pid id clip pasted taken result
  home=$(mktemp -d -p "$work")
  QUILLORA_FRAME_TIMES=$home/frames "$program" --window --home "$home" --microphone silence >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do logged "$home" "app become active" && break; sleep 0.1; done
  id=$(xdotool search --sync --onlyvisible --name '^Quillora$' | head -n 1)
  # xclip stays to hand the text over, away from the output of this function.
  xclip -selection clipboard -i <"$work/paste.txt" >/dev/null 2>&1 &
  clip=$!
  sleep 2
  click_at "$id" 195 560 # the transcript
  sleep 2
  # A click on the editor's text, for builds whose editor did not take the keys as it opened.
  click_at "$id" 195 400
  sleep 1
  pasted=$(monotonic)
  # Sent to the focused window as a keyboard's keys are (events sent to a window are ignored).
  xdotool key ctrl+v
  xdotool type --delay 12 "$keys"
  click_at "$id" 340 82 # the editor's Save
  taken=
  for _ in $(seq $((limit * 10))); do
    if logged "$home" "save pressed "; then taken=$(monotonic); break; fi
    sleep 0.1
  done
  sleep 1
  kill -TERM $pid
  wait $pid 2>/dev/null || true
  kill $clip 2>/dev/null || true
  if [ -z "$taken" ]; then result=">$limit"; else result=$(printf '%.2f' "$(echo "$taken - $pasted" | bc)"); fi
  grep -q "END-OF-PASTE$keys" "$home/Library/Preferences/com.quillora.app.plist" 2>/dev/null ||
    result="$result(keys-not-stored:$(grep -o "END-OF-PASTE.\{0,12\}\|XYZ.\{0,8\}" "$home/Library/Preferences/com.quillora.app.plist" 2>/dev/null | head -3 | tr "\n" ,))"
  echo "$result"
  rm -rf "$home"
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; paste of ${KB:-1024} KB then $keys"
for p in "${programs[@]}"; do printf ' %s' "$p"; done
echo
for round in $(seq "${ROUNDS:-3}"); do
  for p in "${programs[@]}"; do printf ' %s' "$(run "$p")"; done
  echo
done
