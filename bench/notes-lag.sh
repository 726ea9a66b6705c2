#!/usr/bin/env bash
# Whether recognition keeps up under load: a Notes dictation on the real clock (--realtime) of the
# engine's own test recordings (two read sentences, "go forward ten meters", numbers, a third
# sentence and "go forward ten meters" again, a second of silence before each and three after the
# last), with six busy processes beside it, the screen shown three seconds after the audio's end.
# Tells how long after the audio's end both "go forward ten meters" show, and whether a show 3 s
# after it holds both. Alternates this build's program with BEFORE's when given. Usage: bench/notes-lag.sh [BUILD] (default build-bench);
# ROUNDS runs of each (4 unless given); CPUS=0-2 keeps the busy loops and the program on those
# processors; LATEST=30 the seconds after the audio's end a run is given at most.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
command -v sox >/dev/null || apt-get install -y sox >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target quillora >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=/usr/share/pocketsphinx/test/data
sox -n -r 16000 -c 1 -b 16 "$work/s.wav" trim 0 1
sox -n -r 16000 -c 1 -b 16 "$work/s3.wav" trim 0 3
raw() { sox -r 16000 -e signed -b 16 -c 1 "$data/$1.raw" "$work/$1.wav"; }
raw goforward
raw numbers
read_=$data/librivox/sense_and_sensibility_01_austen_64kb
sox "$work/s.wav" "$read_-0870.wav" "$work/s.wav" "$read_-0880.wav" "$work/s.wav" "$work/goforward.wav" \
  "$work/s.wav" "$work/numbers.wav" "$work/s.wav" "$read_-0890.wav" "$work/s.wav" "$work/goforward.wav" \
  "$work/s3.wav" "$work/dictation.wav"
seconds=$(soxi -D "$work/dictation.wav")

# PROGRAM: shows the screen every half second of the real clock from the record tap on, and tells
# when the second "go forward ten meters" first shows, counted from the end of the audio (its
# last word ends 3 s before), and whether a show at 3 s after that end holds both, as the screen
# stood at that moment of the clock (a script's wait may take longer than asked: the longest is
# told too).
measure() {
  python3 - "$1" "$work" "$seconds" <<'PY'
import os, subprocess, sys, tempfile, threading, time
program, work, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
# Given CPUS (taskset's list), the busy loops and the program share those processors alone, so
# that what the program is left does not hang on what else the machine runs.
pin = ["taskset", "-c", os.environ["CPUS"]] if os.environ.get("CPUS") else []
latest = float(os.environ.get("LATEST", "30"))
busy = [subprocess.Popen(pin + ["timeout", str(int(seconds + latest + 30)), "sh", "-c", "while :; do :; done"])
        for _ in range(6)]
script = (f"segment segmentcontrol Notes\nspeak {work}/dictation.wav\ntap recordButton\nshow\n" +
          "wait 0.5\nshow\n" * int((seconds + latest + 10) * 2))
start = time.monotonic()
run = subprocess.Popen(pin + [program, "--realtime", "--home", tempfile.mkdtemp(dir=work), "run", "-"],
                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
run.stdin.write(script)
run.stdin.close()
# The busy loops are not kept longer than the measure needs: the run ends once both are shown and
# the show 3 s after the end is past, or LATEST seconds after the end (30 unless given).
watchdog = threading.Timer(seconds + latest + 15, run.kill)
watchdog.start()
shows, tap, both = [], None, None  # [time of a show, "go forward ten meters" in it]
for line in run.stdout:
    now = time.monotonic() - start
    if line.startswith("  recordButton"):
        tap = now if tap is None else tap
        shows.append([now, 0])
    if line.startswith(("  Clipboard", "  textView")) and shows:
        shows[-1][1] += line.lower().count("forward ten meters")
        if shows[-1][1] >= 2 and both is None:
            both = now
    if tap is not None and (now > tap + seconds + latest or (both is not None and now > tap + seconds + 3.5)):
        break
run.kill()
run.wait()
watchdog.cancel()
# timeout hands a TERM on to its loop; a KILL would leave the loop running without it.
for b in busy:
    b.terminate()
    b.wait()
end = tap + seconds
at3 = [c for t, c in shows if t <= end + 3]
gaps = [b[0] - a[0] for a, b in zip(shows, shows[1:])]
lag = f"{both - end:.1f} s after the audio's end" if both else "never"
print(f"{program}: both heard {lag}; at 3 s after the end the screen held {at3[-1] if at3 else 0} of 2; "
      f"longest wait between shows {max(gaps):.1f} s")
PY
}
programs=("$build/cli/quillora")
# BEFORE may name several earlier programs, blank-separated.
read -r -a earlier <<<"${BEFORE:-}"
programs+=("${earlier[@]}")
for round in $(seq "${ROUNDS:-4}"); do
  for p in "${programs[@]}"; do measure "$p"; done
done
