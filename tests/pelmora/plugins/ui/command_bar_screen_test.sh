#!/bin/sh
# The command bar in the real program under its own Xvfb, typed into with xdotool: a start of
# a name ("res") runs nothing, "config" runs, a refused value keeps the bar open with its
# message, a set value is in config.json after "quit", and the program ends with status 0.
# Skips (exit 77) without Xvfb, xdotool or the fonts.
# Usage: command_bar_screen_test.sh <pelmora binary>
set -u
program=$1
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool missing"; exit 77; }
done
[ -f "$(dirname "$program")/res/pelmora/font/FiraSans-Regular.ttf" ] || { echo "fonts missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/commandbar.XXXXXX")
display=:$((200 + $$ % 500))
Xvfb $display -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
fail() { echo "FAIL: $*"; sed 's/^/  log: /' "$work/log" | tail -20; exit 1; }

(cd "$(dirname "$program")" && exec "$program" -v trace) >"$work/log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^Pelmora' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
bar() {  # F3, the text, Return
  xdotool key F3
  sleep 0.3
  xdotool type --delay 20 "$1"
  sleep 0.2
  xdotool key Return
  sleep 0.5
}
bar res
grep -q "no single command matches: 'res'" "$work/log" || fail "'res' was not refused"
xdotool key Escape
sleep 0.3
bar config
grep -q "process_command(): config" "$work/log" || fail "config did not run"
bar "set graphics_swapchain_vsync maybe"
grep -q "invalid argument: not a boolean" "$work/log" || fail "maybe was not refused"
xdotool key Escape
sleep 0.3
bar "set graphics_swapchain_fps_limit 90"
grep -q "try to set 'graphics_swapchain_fps_limit' to '90'" "$work/log" || fail "set did not run"
bar quit
status=""
for _ in $(seq 1 100); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    status=$?
    break
  fi
  sleep 0.1
done
[ "$status" = 0 ] || fail "exit status '$status'"
config=$(find "$HOME" -name config.json | head -1)
[ -n "$config" ] || fail "no config.json"
grep -q '"graphics_swapchain_fps_limit": "90"' "$config" || fail "config.json: $(cat "$config")"
echo "command bar: ok"
