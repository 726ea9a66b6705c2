#!/usr/bin/env bash
# How often the dictation screens' spoken commands are heard, and how well read speech is heard,
# by the program on the main screen (virtual clock, the clip as its microphone), beside an earlier
# build of it when one is given. Every command (the screens' symbols, the recipe screen's foods and
# marks, the spoken punctuation) is said by three flite voices (awb, kal16, slt), alone, first
# ("... we go home"), last ("we go home ...") and mid-phrase ("we said ... this morning"), with half a
# second of silence before and a second and a half after. A command counts as heard when its words
# (blanks aside) or the symbol the main screen writes for it are in what the program adds. Then the
# word error rate on the engine's read recordings (pocketsphinx-testdata's librivox clips), the
# program against pocketsphinx_continuous on the same clips.
# Usage: bench/command-phrases.sh [BUILD] (default build-bench); BEFORE=path/to/an/earlier/quillora
# runs that one too. JOBS voices at a time (3 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
command -v flite >/dev/null || apt-get install -y flite >/dev/null
command -v sox >/dev/null || apt-get install -y sox >/dev/null
command -v pocketsphinx_continuous >/dev/null || apt-get install -y pocketsphinx >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target quillora >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$build/cli/quillora" "${BEFORE:-}" "${JOBS:-3}" <<'PY'
import collections, concurrent.futures, os, re, subprocess, sys, tempfile

work, after, before, jobs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# The commands as the screens' tables write them, with what the main screen writes for its own.
main_symbols = {"round pushpin": "📍", "pushpin": "📌", "paperclip": "📎", "memo": "📝",
                "book mark": "🔖", "pencil": "✏️", "balloon": "🎈", "textbook": "📘",
                "clipboard": "📋", "checkmark": "✔️"}
punctuation = {"new paragraph": "\\n\\n", "new line": "\\n", "full stop": ".", "question mark": "?",
               "exclamation mark": "!", "exclamation point": "!", "hashtag sign": "#",
               "centre dot": "·", "comma": ",", "period": ".", "colon": ":", "semicolon": ";"}
office = ["bookmark", "check mark", "ballot box", "radio button", "red circle", "blue circle",
          "black circle"]
food = ["apple", "banana", "bread", "sandwich", "egg", "pizza", "french fries", "beer", "chocolate",
        "next item", "lemon", "watermelon", "grapes", "strawberry", "strawberries", "smiling face",
        "bullet", "add right", "cherries", "coconut", "peach", "pineapple", "tomato", "eggplant",
        "avocado", "broccoli", "cucumber", "pepper", "corn", "potato", "croissant", "cooking",
        "pancakes", "bacon", "steak", "meat", "hot dog", "hamburger", "rice", "ice cream",
        "birthday cake", "doughnut", "milk", "cookie"]
commands = list(main_symbols) + office + food + list(punctuation)
voices = ["awb", "kal16", "slt"]
places = {"alone": "{}", "first": "{} we go home", "last": "we go home {}", "mid": "we said {} this morning"}
# The engine joins "check mark" into the main screen's "checkmark".
symbols = {**main_symbols, **punctuation, "check mark": "✔️"}

def clip(voice, place, command):
    path = os.path.join(work, f"{voice}-{place}-{command.replace(' ', '_')}.wav")
    raw = path + ".raw.wav"
    subprocess.run(["flite", "-voice", voice, "-t", places[place].format(command), "-o", raw], check=True)
    subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", path, "pad", "0.5", "1.5"], check=True)
    os.remove(raw)
    return path

def letters(text):
    return re.sub(r"[^a-z]+", " ", text.lower()).split()

def heard(command, added):
    if command in symbols and symbols[command] in added:
        return True
    said, words = "".join(letters(command)), letters(added)
    return any("".join(words[i:j]) == said for i in range(len(words)) for j in range(i + 1, min(len(words), i + 4) + 1))

def dictate(program, clips, seconds=8):
    """What the main screen adds for each clip, one run per clip in one script; a clip whose run
    ended the program (a crash) adds "CRASH", and the script goes on from the next clip."""
    added = []
    while len(added) < len(clips):
        rest = clips[len(added):]
        script = "".join(f"speak {c}\ntap recordButton\nwait {seconds}\ntap recordButton\nwait 1\nshow\n"
                         for c in rest)
        home = tempfile.mkdtemp(dir=work)
        run = subprocess.run([program, "--home", home, "run", "-"], input=script, capture_output=True, text=True)
        texts = re.findall(r'^  Clipboard: UITextView text="(.*)"', run.stdout, re.M)
        before = ""
        for t in texts:
            added.append(t[len(before):] if t.startswith(before) else t)
            before = t
        if len(texts) < len(rest):
            crashes.append((program, rest[len(texts)], run.returncode))
            added.append("CRASH")
    return added

crashes = []
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    keys = [(v, p, c) for v in voices for p in places for c in commands]
    paths = dict(zip(keys, pool.map(lambda k: clip(*k), keys)))
    builds = [("after", after)] + ([("before", before)] if before else [])
    results = {}
    for name, program in builds:
        futures = {v: pool.submit(dictate, program, [paths[(v, p, c)] for p in places for c in commands]) for v in voices}
        for v in voices:
            for (p, c), text in zip([(p, c) for p in places for c in commands], futures[v].result()):
                results[(name, v, p, c)] = (heard(c, text), text)

names = [b[0] for b in builds][::-1]
print("command heard, by voice and place (a=alone f=first l=last m=mid; - not heard)")
print(f"{'command':18}" + "".join(f" {n + ' ' + v:>14}" for n in names for v in voices) + "".join(f" {n:>7}" for n in names))
tot = collections.Counter()
for c in commands:
    row = f"{c:18}"
    for n in names:
        for v in voices:
            row += " " + f"{''.join(p[0] if results[(n, v, p, c)][0] else '-' for p in places):>14}"
    for n in names:
        k = sum(results[(n, v, p, c)][0] for v in voices for p in places)
        tot[n] += k
        row += f" {k:>4}/12"
    print(row)
print("totals: " + ", ".join(f"{n} {tot[n]}/{len(commands) * 12}" for n in names))
for n in names:
    print(f"{n}: " + ", ".join(f"{v} {sum(results[(n, v, p, c)][0] for p in places for c in commands)}"
                               for v in voices) + "; " +
          ", ".join(f"{p} {sum(results[(n, v, p, c)][0] for v in voices for c in commands)}" for p in places))
if before:
    worse = [c for c in commands if sum(results[('after', v, p, c)][0] for v in voices for p in places) <
             sum(results[('before', v, p, c)][0] for v in voices for p in places)]
    print("heard less often than before: " + (", ".join(worse) if worse else "none"))

for program, clip, code in crashes:
    print(f"crash: {program} on {os.path.basename(clip)} (exit {code})")

# Word errors on the engine's read recordings.
data = "/usr/share/pocketsphinx/test/data/librivox"
refs = {}
for line in open(os.path.join(data, "transcription")):
    m = re.match(r"(.*)\((.*)\)\s*$", line.strip())
    if m:
        refs[m.group(2).strip()] = [w for w in m.group(1).lower().split() if w not in ("<s>", "</s>")]
ids = sorted(refs)
wavs = [os.path.join(data, i + ".wav") for i in ids]

def distance(a, b):
    d = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prev, d[0] = d[:], i
        for j, y in enumerate(b, 1):
            d[j] = min(prev[j] + 1, d[j - 1] + 1, prev[j - 1] + (x != y))
    return d[-1]

def wer(texts):
    errors = sum(distance(refs[i], re.sub(r"[^a-z' ]+", " ", t.lower()).split()) for i, t in zip(ids, texts))
    total = sum(len(refs[i]) for i in ids)
    return f"{errors}/{total} = {100 * errors / total:.1f}%"

tool = [subprocess.run(["pocketsphinx_continuous", "-infile", w, "-logfn", "/dev/null"], capture_output=True,
                       text=True).stdout.replace("\n", " ") for w in wavs]
print(f"word errors, librivox clips: pocketsphinx_continuous {wer(tool)}", end="")
for n, program in builds[::-1]:
    print(f", {n} {wer(dictate(program, wavs, 30))}", end="")
print()
PY
