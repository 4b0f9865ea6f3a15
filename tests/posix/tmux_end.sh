#!/bin/sh
# bramtok's end in tmux, after text that set reverse video, hid the cursor
# and left a device control string open, which tmux takes everything up to
# a string terminator into: the shell's next words must show, plainly, with
# the cursor in view.
set -eu
bramtok=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
command -v dash >/dev/null 2>&1 || { echo "dash is not installed"; exit 77; }

socket="bramtok-end-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "env -i PATH=\"$PATH\" TERM=screen PS1='$ ' dash -i"

screen() { tmux -L "$socket" capture-pane -p; }
keys() { tmux -L "$socket" send-keys "$@"; }

# Polls until the condition holds; gives up after about 30 seconds.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "never: $1"
      screen
      exit 1
    fi
    sleep 0.05
  done
}

# The arithmetic shows only in the shell's output, not in the command line.
keys "printf 'shown\\n\\033[7m\\033[?25lX\\n\\033P1\$r' | $bramtok; echo after-\$((1+1))" Enter
wait_for 'screen | grep -q "^after-2"'
tmux -L "$socket" capture-pane -p -e | grep "after-2" | grep -q "$(printf '\033')\[7m" &&
  { echo "the shell's words are in reverse video"; exit 1; }
[ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 1 ] || { echo "the cursor is hidden"; exit 1; }
echo "tmux end: after an open string, reverse video and a hidden cursor, the shell shows plainly"
