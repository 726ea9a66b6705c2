#!/usr/bin/env bash
# How the window draws while a long text is printed, for this tree and for REF built beside it in
# a git worktree (Release), side by side in one run:
# - in the window on a virtual X display (Xvfb, openbox), PDF pressed on the recipe text view
#   holding 1 MB of ideographs: the gaps between drawn frames (below) from the press until the
#   PDF is written (QUILLORA_FRAME_TIMES), and, from a build that still had a font lock shared by
#   its threads, that lock's longest hold by a thread other than the window's, with the window
#   thread's longest wait for it (QUILLORA_FONT_LOCK_STATS; "-" from a build without one);
# - headless, the export's own time: 1 MB and 3 MB of ideographs (bench/recipe-export.sh), and the
#   essay's PDF (its Preview) with a 1 MB stored transcript;
# - in the window, the essay's Preview pressed on its form with stored transcripts of each of
#   ESSAY_MB megabytes (default "1 60"): the frame gaps (below), from the press until the essay's
#   PDF is written or ESSAY_LIMIT seconds (default 600) pass;
# - in the window, the main list's first row, 1 MB of prose or of ideographs (ROW_KINDS, default
#   "prose ideographs"), swiped open and its PDF pressed: the frame gaps, from the press until the
#   PDF is saved.
# A run's frame gaps are the longest gap, the part of it the window's thread did not wait for a
# processor, the thread's processor time in it and the most in any gap (the window's own time),
# and its wait for a processor and its sleep in the longest gap.
# Usage: bench/frame-gaps.sh REF [BUILD] (default build-bench); RUNS=3 tries of each in the window;
# PARTS (default "recipe essay-window row essay export") picks what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in Xvfb xdotool openbox pdfinfo; do
  command -v $tool >/dev/null || { echo "needs $tool (xvfb, xdotool, openbox, poppler-utils)" >&2; exit 1; }
done
beside_usage="bench/frame-gaps.sh REF [BUILD]"
source bench/lib/beside.sh
runs=${RUNS:-3}
parts=" ${PARTS:-recipe essay-window row essay export} "
part() { [[ $parts == *" $1 "* ]]; }
export QUILLORA_BUNDLE=${QUILLORA_BUNDLE:-$PWD/resources}

exec 3<> "$work/display"
# The display in a session of its own, as a desktop's is: the scheduler shares the processors
# between sessions first, so that a program drawing with many threads of its own does not starve
# the display it waits on. Both run at the same nice; nothing else's load is taken away.
setsid Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display")
export GDK_BACKEND=x11 GTK_A11Y=none # GTK 4 reads GTK_A11Y (NO_AT_BRIDGE is GTK 3's)
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
sleep 1

# 1 MB of lines of 40 ideographs, as bench/recipe-export.sh makes them.
perl -e 'srand(7); binmode STDOUT, ":utf8"; my $n = 0;
  while ($n < (1 << 20)) { my $s = join("", map { chr(0x4E00 + int rand 20480) } 1 .. 40) . "\n";
    print $s; { use bytes; $n += length $s; } }' >"$work/recipe.dat"

now() { date +%s.%N; }
# Waits until `condition` holds, for at most `limit` seconds.
await() {
  local limit=$1 start
  shift
  start=$(now)
  until "$@"; do
    [ "$(echo "$(now) - $start > $limit" | bc)" = 1 ] && return 1
    sleep 0.05
  done
}
logged() { grep -qx "$2" "$1/Library/Logs/console.log" 2>/dev/null; }

# Where a person taps, in points of the screen (390 x 844, the program's phone screen): the
# segmented control's "Recipe", the recipe screen's book button, the recipe text view's PDF.
points=("242 44" "365 371" "56 119")
# A point of the screen as a pixel of the window, as the window fits the screen into itself.
pixel_of() {
  local id=$1 x=$2 y=$3 w h
  eval "$(xdotool getwindowgeometry --shell "$id")"
  w=$WIDTH h=$HEIGHT
  read -r px py < <(awk -v w="$w" -v h="$h" -v x="$x" -v y="$y" 'BEGIN {
    s = w / 390; if (h / 844 < s) s = h / 844
    printf "%d %d\n", (w - 390 * s) / 2 + x * s, (h - 844 * s) / 2 + y * s }')
}
click_at() {
  pixel_of "$@"
  xdotool mousemove --window "$1" "$px" "$py" click 1
}
# Drags a finger leftwards along a row from X0 to X1 at Y, as a person opens its swipe actions.
drag_left_at() {
  local id=$1 x0=$2 y=$3 x1=$4 x
  pixel_of "$id" "$x0" "$y"
  xdotool mousemove --window "$id" "$px" "$py" mousedown 1
  for ((x = x0 - 20; x >= x1; x -= 20)); do
    pixel_of "$id" "$x" "$y"
    xdotool mousemove --window "$id" "$px" "$py"
    sleep 0.02
  done
  xdotool mouseup 1
}
# Turns the wheel NOTCHES down over a point, as a person scrolls a form to its end.
wheel_at() {
  pixel_of "$1" "$2" "$3"
  xdotool mousemove --window "$1" "$px" "$py" click --repeat "$4" --delay 15 5
}
# Samples the main thread of process PID every 5 ms into FILE as the frame-times record writes its
# frames ("monotonic-s waited-s ran-s"), for a build whose record does not say how long the
# window's thread ran: its gaps are then told apart as this tree's are.
sample_thread() {
  python3 - "$1" "$2" <<'PY' &
import sys, time
pid, out = sys.argv[1], open(sys.argv[2], "w")
try:
    with open(f"/proc/{pid}/task/{pid}/schedstat") as stat:
        while True:
            stat.seek(0)
            ran, waited = stat.read().split()[:2]
            out.write(f"{time.monotonic():.6f} {int(waited) / 1e9:.6f} {int(ran) / 1e9:.6f}\n")
            out.flush()
            time.sleep(0.005)
except (OSError, ValueError):
    pass
PY
}
# The gaps between two frames in FILE drawn after FROM and up to TO (monotonic seconds), in ms:
# "gap/own/ran/most/waited/slept": the longest gap, the longest less the window thread's wait for a
# processor (the older figure, which counts a display starved of processor as the window's own),
# the window thread's processor time in the longest gap and the most it had in any gap, and in the
# longest gap the time it waited for a processor and the time it slept (on the display, mostly).
# The thread's processor time comes from the record's third column, or else from SAMPLES (as
# sample_thread writes them) at each frame.
longest_gap() {
  python3 - "$@" <<'PY'
import bisect, sys
frames, start, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
rows = [list(map(float, l.split())) for l in open(frames) if l.strip()]
samples = []
if len(sys.argv) > 4:
    samples = [list(map(float, l.split())) for l in open(sys.argv[4]) if len(l.split()) == 3]
at = [s[0] for s in samples]
def ran(row):
    if len(row) > 2: return row[2]
    i = bisect.bisect_right(at, row[0]) - 1
    return samples[i][2] if i >= 0 else float("nan")
rows = [r for r in rows if start < r[0] <= end]
gap = own = most = 0.0
longest = None
for a, b in zip(rows, rows[1:]):
    g, o, r = b[0] - a[0], (b[0] - a[0]) - (b[1] - a[1]), ran(b) - ran(a)
    if g > gap: gap, longest = g, (r, b[1] - a[1])
    own, most = max(own, o), max(most, r)
r, w = longest or (0.0, 0.0)
print("%.0f/%.0f/%.0f/%.0f/%.0f/%.0f" % (gap * 1e3, own * 1e3, r * 1e3, most * 1e3, w * 1e3, (gap - r - w) * 1e3))
PY
}

# The processor time (ms) the main thread of process PID has had so far.
thread_ms() { awk '{ print ($14 + $15) * 1000 / '"$(getconf CLK_TCK)"' }' "/proc/$1/task/$1/stat"; }
# The frames in FILE drawn after FROM and up to TO, and the thread's processor time USED (ms) over
# them: the window thread's ms per frame.
per_frame() {
  awk -v from="$2" -v to="$3" -v used="$4" '$1 > from && $1 <= to { n++ }
    END { printf "%.1f", n ? used / n : 0 }' "$1"
}

# One export in the window: "gap-ms/own-ms hold-ms wait-ms per-frame-ms" for PROGRAM.
window_export() {
  local program=$1 home pid sampler id pressed saved used
  home=$(mktemp -d -p "$work")
  mkdir -p "$home/Documents"
  cp "$work/recipe.dat" "$home/Documents/datafile_recipe.dat"
  QUILLORA_FRAME_TIMES=$home/frames QUILLORA_FONT_LOCK_STATS=$home/stats \
    "$program" --window --home "$home" --microphone silence >/dev/null 2>&1 &
  pid=$!
  sample_thread $pid "$home/samples"
  sampler=$!
  await 30 logged "$home" "app become active" || { echo "no window" >&2; exit 1; }
  id=$(xdotool search --sync --onlyvisible --name '^Quillora$' | head -n 1)
  sleep 2
  click_at "$id" ${points[0]}
  sleep 2
  click_at "$id" ${points[1]}
  sleep 3
  used=$(thread_ms $pid)
  pressed=$(python3 -c 'import time; print(time.monotonic())')
  click_at "$id" ${points[2]}
  await 600 logged "$home" "saved success" || { echo "no PDF was saved" >&2; exit 1; }
  saved=$(python3 -c 'import time; print(time.monotonic())')
  used=$(echo "$(thread_ms $pid) - $used" | bc)
  kill -TERM $pid
  wait $pid 2>/dev/null || true
  wait $sampler 2>/dev/null || true
  ls "$home/Documents/"*.pdf >/dev/null
  # The whole gap, and the window's own part of it: less the thread's wait for a processor.
  printf '%s ' "$(longest_gap "$home/frames" "$pressed" "$saved" "$home/samples")"
  if [ -s "$home/stats" ]; then
    sed -E 's/.*longest worker hold ([0-9.]+) ms, longest main wait ([0-9.]+) ms.*/\1 \2/' "$home/stats" | tr -d '\n'
  else
    printf -- '- -'
  fi
  echo " $(per_frame "$home/frames" "$pressed" "$saved" "$used")"
  rm -rf "$home"
}

# Where a person taps for the essay, in points of the screen: the main screen's template button,
# the gallery's "Essay", and Preview at the foot of the essay's form scrolled to its end.
essay_points=("250 789" "116 679" "195 775")
essay_limit=${ESSAY_LIMIT:-600}
pdf_written() { grep -q '^PDF location: ' "$1/Library/Logs/console.log" 2>/dev/null; }
# The essay made in the window from the stored transcript in PREFS: "gaps made|none per-frame-ms"
# for PROGRAM, "none" when no PDF was written within the limit.
window_essay() {
  local program=$1 prefs=$2 home pid sampler id pressed ended used made=made
  home=$(mktemp -d -p "$work")
  mkdir -p "$home/Library/Preferences"
  cp "$prefs" "$home/Library/Preferences/com.quillora.app.plist"
  QUILLORA_FRAME_TIMES=$home/frames "$program" --window --home "$home" --microphone silence >/dev/null 2>&1 &
  pid=$!
  sample_thread $pid "$home/samples"
  sampler=$!
  await 120 logged "$home" "app become active" || { echo "no window" >&2; exit 1; }
  id=$(xdotool search --sync --onlyvisible --name '^Quillora$' | head -n 1)
  sleep 2
  click_at "$id" ${essay_points[0]}
  sleep 2
  click_at "$id" ${essay_points[1]}
  sleep 2
  wheel_at "$id" 195 422 80
  sleep 2
  used=$(thread_ms $pid)
  pressed=$(python3 -c 'import time; print(time.monotonic())')
  click_at "$id" ${essay_points[2]}
  await 10 logged "$home" "Preview" || { echo "Preview was not pressed" >&2; exit 1; }
  await "$essay_limit" pdf_written "$home" || made=none
  ended=$(python3 -c 'import time; print(time.monotonic())')
  used=$(echo "$(thread_ms $pid) - $used" | bc)
  kill -TERM $pid
  wait $pid 2>/dev/null || true
  wait $sampler 2>/dev/null || true
  echo "$(longest_gap "$home/frames" "$pressed" "$ended" "$home/samples") $made $(per_frame "$home/frames" "$pressed" "$ended" "$used")"
  rm -rf "$home"
}

# Where a person taps for a list row's PDF, in points of the screen: the main screen's save button
# (which opens its list), the first row (dragged from its right to its middle), and the PDF action
# the swipe uncovers.
row_points=("109 766" "340 170 140" "278 165")
# The first row's PDF made in the window from the list in FILE: "gap-ms/own-ms per-frame-ms" for
# PROGRAM.
window_row() {
  local program=$1 list=$2 home pid sampler id pressed saved used
  home=$(mktemp -d -p "$work")
  mkdir -p "$home/Documents"
  cp "$list" "$home/Documents/notes.txt"
  QUILLORA_FRAME_TIMES=$home/frames "$program" --window --home "$home" --microphone silence >/dev/null 2>&1 &
  pid=$!
  sample_thread $pid "$home/samples"
  sampler=$!
  await 30 logged "$home" "app become active" || { echo "no window" >&2; exit 1; }
  id=$(xdotool search --sync --onlyvisible --name '^Quillora$' | head -n 1)
  sleep 2
  click_at "$id" ${row_points[0]}
  sleep 2
  drag_left_at "$id" ${row_points[1]}
  sleep 2
  used=$(thread_ms $pid)
  pressed=$(python3 -c 'import time; print(time.monotonic())')
  click_at "$id" ${row_points[2]}
  await 600 logged "$home" "saved success" || { echo "no PDF was saved from the row" >&2; exit 1; }
  saved=$(python3 -c 'import time; print(time.monotonic())')
  used=$(echo "$(thread_ms $pid) - $used" | bc)
  kill -TERM $pid
  wait $pid 2>/dev/null || true
  wait $sampler 2>/dev/null || true
  ls "$home/Documents/"*.pdf >/dev/null
  echo "$(longest_gap "$home/frames" "$pressed" "$saved" "$home/samples") $(per_frame "$home/frames" "$pressed" "$saved" "$used")"
  rm -rf "$home"
}

med() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "frame gaps in ms: longest/longest less the window's wait for a processor/the window's processor" \
  "time in the longest/the most it had in any gap/its wait for a processor in the longest/its sleep in the longest"
if part recipe; then
  for label in before after; do : >"$work/$label.window"; done
  for ((i = 0; i < runs; i++)); do
    window_export "$before_build/cli/quillora" >>"$work/before.window"
    window_export "$build/cli/quillora" >>"$work/after.window"
  done
  for label in before after; do
    f=$work/$label.window
    echo "$label, in the window, $runs runs: frame gaps $(cut -d' ' -f1 "$f" | tr '\n' ' ')ms;" \
      "longest worker hold $(cut -d' ' -f2 "$f" | tr '\n' ' ')ms; longest window wait $(cut -d' ' -f3 "$f" | tr '\n' ' ')ms;" \
      "the window thread's processor time per frame $(cut -d' ' -f4 "$f" | tr '\n' ' ')ms"
  done
fi

if part essay-window; then
  for mb in ${ESSAY_MB:-1 60}; do
    stored_transcript "$work/prefs-$mb.plist" "$mb"
    for label in before after; do : >"$work/$label.essay-window"; done
    for ((i = 0; i < runs; i++)); do
      window_essay "$before_build/cli/quillora" "$work/prefs-$mb.plist" >>"$work/before.essay-window"
      window_essay "$build/cli/quillora" "$work/prefs-$mb.plist" >>"$work/after.essay-window"
    done
    for label in before after; do
      echo "$label, the essay with $mb MB in the window, $runs runs: frame gaps," \
        "PDF made within ${essay_limit} s, the window thread's processor time per frame in ms:" \
        "$(tr '\n' ';' <"$work/$label.essay-window")"
    done
  done
fi
if part row; then
  for kind in ${ROW_KINDS:-prose ideographs}; do
    # A list whose first entry holds 1 MB of KIND, and a short one after it: prose in paragraphs of
    # about 600 bytes, or the lines of ideographs the recipe's export prints.
    python3 - "$work/row-$kind.txt" "$kind" "$work/recipe.dat" <<'PY'
import sys
from xml.sax.saxutils import escape
if sys.argv[2] == "ideographs":
    text = open(sys.argv[3], encoding="utf-8").read()
else:
    paragraph = "She opened the window and looked at the garden, and the garden looked back. " * 8
    text = (paragraph.strip() + "\n") * ((1 << 20) // len(paragraph) + 1)
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<array>\n')
    out.write("\t<string>" + escape(text) + "</string>\n\t<string>A short second entry.</string>\n")
    out.write("</array>\n</plist>\n")
PY
    for label in before after; do : >"$work/$label.row"; done
    for ((i = 0; i < runs; i++)); do
      window_row "$before_build/cli/quillora" "$work/row-$kind.txt" >>"$work/before.row"
      window_row "$build/cli/quillora" "$work/row-$kind.txt" >>"$work/after.row"
    done
    for label in before after; do
      f=$work/$label.row
      echo "$label, the PDF of a list row of 1 MB of $kind in the window, $runs runs: frame gaps" \
        "$(cut -d' ' -f1 "$f" | tr '\n' ' ')ms; the window thread's processor time" \
        "per frame $(cut -d' ' -f2 "$f" | tr '\n' ' ')ms"
    done
  done
fi
part essay || part export || exit 0

# The essay's PDF: Preview on a 1 MB stored transcript, the program's whole run.
stored_transcript "$work/prefs.plist" 1
{ printf 'tap StickyDynamicButton\nwait 1\npress Essay\nwait 1\npress Preview\n'; for _ in $(seq 10); do printf 'wait 0\n'; done; } >"$work/essay.txt"
essay() {
  local home start
  home=$(mktemp -d -p "$work")
  mkdir -p "$home/Library/Preferences"
  cp "$work/prefs.plist" "$home/Library/Preferences/com.quillora.app.plist"
  start=$(now)
  "$1" --home "$home" --microphone silence run "$work/essay.txt" >/dev/null 2>&1
  printf '%.2f\n' "$(echo "$(now) - $start" | bc)"
  grep -qx didFinishNavigation "$home/Library/Logs/console.log" || echo "the essay's PDF was not made" >&2
  rm -rf "$home"
}
for ((i = 0; i < runs; i++)); do
  part essay || break
  essay "$before_build/cli/quillora" >>"$work/before.essay"
  essay "$build/cli/quillora" >>"$work/after.essay"
done
part essay &&
  echo "essay PDF, 1 MB transcript, median of $runs: $(med <"$work/before.essay") s before, $(med <"$work/after.essay") s after"
part export || exit 0
for mb in 1 3; do
  echo "before: $(KINDS=ideographs bench/recipe-export.sh "$before_build/cli/quillora" $mb)"
  echo "after:  $(KINDS=ideographs bench/recipe-export.sh "$build/cli/quillora" $mb)"
done
