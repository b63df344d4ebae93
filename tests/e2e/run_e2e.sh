#!/usr/bin/env bash
# End-to-end test of the real window under Xvfb: a drag moves an object by the dragged distance,
# a click presses a button whose binding changes a text, a screenshot of the window is not blank,
# and closing the window exits cleanly; then the game itself goes from its title through the
# opening story to the tutorial, with a screenshot of each scene in the shots folder (third
# argument). Exit 77 (skipped) when the X tools are missing.
set -euo pipefail
bin=$1
fixtures=$2
shots=$3
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: skipped: $tool is missing (scripts/deps installs xvfb, xdotool, imagemagick)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The atlas cache of the window goes into the scratch folder, not the user's own.
export XDG_CACHE_HOME=$work/cache
# Under the sanitizers: the X11, GL and D-Bus libraries a window loads keep allocations until
# exit, some from drivers unloaded before the report (so no suppression can name them). Leaks in
# our own code are checked by the unit and headless tests, which run the same code without them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$(dirname "$0")/e2e_session.sh" "$bin" "$fixtures" "$work" "$shots"
