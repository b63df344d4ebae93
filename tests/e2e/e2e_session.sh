#!/usr/bin/env bash
# Runs inside Xvfb (see run_e2e.sh). Waits on log lines, never on fixed sleeps for results.
set -euo pipefail
bin=$1
fixtures=$2
work=$3
shots=$4
mkdir -p "$shots"
log=$work/data/curvefire.log
pid=

# To stderr: the waits' output is often discarded, and the reason must still be seen.
fail() {
  {
    echo "e2e: FAILED: $*"
    echo "--- log"; cat "$log" 2>/dev/null || true
    echo "--- stderr"; cat "$work/stderr" 2>/dev/null || true
  } >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  exit 1
}

# Takes a screenshot of the window; under a loaded machine import sometimes fails to grab the
# window once, so it is given three tries before the test fails.
grab() {
  for _ in 1 2 3; do
    import -window "$wid" "$1" && return 0
    sleep 0.3
  done
  return 1
}

# Waits (up to 30 s: a start-up on a loaded machine is slow) until the log has n lines
# matching the pattern.
wait_count() {
  for _ in $(seq 1 600); do
    [ "$(grep -c "$1" "$log" 2>/dev/null)" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game exited while waiting for \"$1\" ($2)"
    sleep 0.05
  done
  fail "not $2 \"$1\" in the log"
}

# Waits (up to 30 s) for a log line matching the pattern; prints the last such line.
wait_for() {
  for _ in $(seq 1 600); do
    if grep -q "$1" "$log" 2>/dev/null; then
      grep "$1" "$log" | tail -1
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the game exited while waiting for \"$1\""
    sleep 0.05
  done
  fail "no \"$1\" in the log"
}

"$bin" --window-size 500x888 --scene-file "$fixtures/drag_and_click.json" --data-dir "$work/data" \
  --dump "$work/dump.json" 2>"$work/stderr" &
pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Curvefire$' | head -1) || fail "no window"
wait_for "window: first frame shown" >/dev/null

# The draggable sits at world (0, 2): screen (250, 444 - 2 × 88.8) from the top left. Drag it by
# (+111, -89) pixels, which is (+1.25, +1.0023) world units. Buttons go through XTest (no
# --window), so the server keeps them in order with the pointer moves.
xdotool mousemove --window "$wid" 250 266
xdotool mousedown 1
# The press goes through XTest and the moves through pointer warps, which the server may take
# in either order: move only once the game has the press.
wait_for "e2e: grabbed" >/dev/null
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$wid" $((250 + 111 * step / 6)) $((266 - 89 * step / 6))
  sleep 0.03  # pacing, so the moves arrive in separate frames like a hand's would
done
# Release once the game has seen the last move (reference pixels, origin bottom-left).
wait_for "e2e: pointer at 361 $((888 - 177))" >/dev/null
xdotool mouseup 1
line=$(wait_for "e2e: dragged to")
read -r x y <<<"${line##*dragged to }"
awk -v x="$x" -v y="$y" 'BEGIN {
  dx = x - 1.25; dy = y - (2 + 89 / 88.8);
  exit !(dx * dx < 0.03 * 0.03 && dy * dy < 0.03 * 0.03) }' ||
  fail "dragged to ($x, $y), expected (1.25, $(awk 'BEGIN { print 2 + 89 / 88.8 }'))"
echo "e2e: drag ok ($x, $y)"

# The button's centre is canvas (360, 300): screen (250, 888 - 300 × 888 / 1280).
xdotool mousemove --window "$wid" 250 680 click 1
wait_for "e2e: text is now pressed 1" >/dev/null
echo "e2e: click ok"

grab "$work/shot.png" || fail "import could not take the screenshot"
spread=$(convert "$work/shot.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the screenshot is blank (spread $spread)"
echo "e2e: screenshot ok (spread $spread)"

# Closing: SDL turns the termination signal into a quit event, as for the window's close button.
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code after closing"
grep -q '"pressed 1"' "$work/dump.json" || fail "the dump on exit lacks the changed text"
grep -q "window closed" "$log" || fail "no clean close in the log"
echo "e2e: close ok"

# The game from its title, in English: a held click starts it, clicks go through the opening's
# lines until the tutorial opens. A screenshot of each scene goes to the shots folder.
log=$work/game/curvefire.log
shot() {
  grab "$shots/$1.png" || fail "import could not take the $1 screenshot"
  spread=$(convert "$shots/$1.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the $1 screenshot is blank"
  echo "e2e: $1 screenshot ok"
}
LC_ALL=en_US.UTF-8 LANGUAGE= "$bin" --window-size 500x888 --data-dir "$work/game" 2>"$work/stderr" &
pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Curvefire$' | head -1) || fail "no window"
wait_for "e2e: scene StartMenu" >/dev/null
wait_for "window: first frame shown" >/dev/null
shot title
xdotool mousemove --window "$wid" 250 600 mousedown 1
sleep 0.2  # the title starts on a held touch
xdotool mouseup 1
wait_for "e2e: scene prologue" >/dev/null
sleep 0.5  # the story's fade has nothing to wait for; let the first line settle
shot story
for _ in $(seq 1 60); do
  grep -q "e2e: scene Tutorial" "$log" && break
  xdotool mousedown 1
  sleep 0.05
  xdotool mouseup 1
  sleep 0.1
done
wait_for "e2e: scene Tutorial" >/dev/null
sleep 0.5
shot tutorial
sleep 1.5  # over a second of the tutorial, so that its replay holds a check value
echo "e2e: title to tutorial ok"

# Escape pauses and shows the panel, Escape again resumes; Ctrl+Q quits cleanly.
xdotool key --window "$wid" Escape
wait_for "info: paused" >/dev/null
sleep 0.2
shot pause
xdotool key --window "$wid" Escape
wait_for "info: resumed" >/dev/null
# Hiding the window pauses too, and it stays paused once the window is back.
xdotool windowunmap --sync "$wid"
wait_count "info: paused" 2
xdotool windowmap --sync "$wid"
sleep 0.3
[ "$(grep -c "info: resumed" "$log")" -eq 1 ] || fail "showing the window resumed by itself"
xdotool key --window "$wid" Escape
wait_count "info: resumed" 2
# The game is gone before the keys are let go, which xdotool reports as an error.
xdotool key --window "$wid" ctrl+q 2>/dev/null || true
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not quit"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code after the quit key"
grep -q "window closed" "$log" || fail "no clean close after the quit key"
grep -qx 'prologue=1' "$work/game/store.txt" || fail "the opening was not stored"
echo "e2e: pause and quit key ok"

# The tutorial, entered mid-session and paused in the middle, left a replay; played back in the
# window from a fresh start it meets every check value it recorded.
replay=$(ls "$work/game/replays/"*-Tutorial.replay 2>/dev/null | head -1)
[ -n "$replay" ] || fail "the tutorial left no replay in replays/"
grep -q '^checks [1-9]' "$replay" || fail "the tutorial's replay holds no check value"
# Played with the player's own folder named: the store there stays as it was, byte for byte.
cp -p "$work/game/store.txt" "$work/store.before"
log=$work/game/curvefire.log
"$bin" --replay "$replay" --data-dir "$work/game" 2>"$work/stderr" &
pid=$!
wait_for "replay: [0-9]* frames played" >/dev/null
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code after the replay"
if grep -q "differs from the recording" "$log"; then fail "the replay went its own way"; fi
echo "e2e: window replay ok"
# And headless, as a bug report would be checked.
"$bin" --verify-replay "$replay" --data-dir "$work/game" >/dev/null 2>"$work/stderr" ||
  fail "the window's replay does not verify headless"
cmp -s "$work/store.before" "$work/game/store.txt" || fail "a replay changed the player's store"
echo "e2e: window replay verifies headless; the player's store untouched"
