#!/usr/bin/env bash
# An entry of 50 KB, 400 KB and 2 MB of prose edited in the editor sheet by a script: the list
# opened, the entry's row, the editor, Ctrl+End, a few words typed, Save and back ("edit"); and the
# entry copied whole and pasted at its end, then ten keys ("paste"). Prints the wall
# time (s) of each whole run for each program given, alternating between them ROUNDS times (3
# unless set) so that a busy machine weighs on each alike, and checks that the typed words reached
# the list's file. Usage: bench/long-entry-editor.sh [PROGRAM...] (default build-bench/cli/quillora);
# SIZES="50 400 2048" (KB) and SCRIPTS="edit paste" to choose others; a run is stopped after
# LIMIT seconds (300), shown as ">300".
set -euo pipefail
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(build-bench/cli/quillora)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(${SIZES:-50 400 2048})
limit=${LIMIT:-300} # seconds a run may take before it is stopped

# A list of one entry of KB kilobytes of prose in paragraphs of about 600 bytes.
entry() {
  python3 - "$work/notes-$1.txt" "$1" <<'PY'
import sys
from xml.sax.saxutils import escape
sentence = "She opened the window and looked at the garden, and the garden looked back. "
paragraph = sentence * 8
size = int(sys.argv[2]) << 10
text = (paragraph.strip() + "\n") * (size // (len(paragraph)) + 1)
with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<array>\n')
    out.write("\t<string>" + escape(text[:size]) + "</string>\n")
    out.write("</array>\n</plist>\n")
PY
}
printf 'scripted\nopen VCTV\nrow table 0\ntap textEditButtonTapped\nkey ctrl+End\ntype Editor XYZ\npress Save\nback\n' \
  >"$work/edit.txt"
# The whole entry copied and pasted again at its end in the editor, then ten keys.
{
  printf 'scripted\nopen VCTV\nrow table 0\ntap textEditButtonTapped\nkey ctrl+a\nkey ctrl+c\nkey ctrl+End\nkey ctrl+v\n'
  for k in X Y Z a b c d e f g; do printf 'key %s\n' "$k"; done
  printf 'press Save\nback\n'
} >"$work/paste.txt"
for kb in "${sizes[@]}"; do entry "$kb"; done

run() { # PROGRAM KB SCRIPT: seconds
  rm -rf "$work/home" && mkdir -p "$work/home/Documents" && cp "$work/notes-$2.txt" "$work/home/Documents/notes.txt"
  local seconds
  seconds=$({ /usr/bin/time -f '%e' timeout "$limit" "$1" --home "$work/home" run "$work/$3.txt" >/dev/null; } 2>&1 |
    tail -1)
  if grep -q "XYZ" "$work/home/Documents/notes.txt"; then :
  elif [ "${seconds%.*}" -ge "$limit" ]; then seconds=">$limit"
  else seconds="$seconds(no-XYZ)"; fi
  echo "$seconds"
}
for script in ${SCRIPTS:-edit paste}; do
  printf '%-14s' "$script KB"
  for p in "${programs[@]}"; do printf ' %s' "$p"; done
  echo
  for kb in "${sizes[@]}"; do
    for round in $(seq "${ROUNDS:-3}"); do
      printf '%-14s' "$script $kb"
      for p in "${programs[@]}"; do printf ' %s' "$(run "$p" "$kb" "$script")"; done
      echo
    done
  done
done
