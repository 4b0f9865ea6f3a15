#!/bin/sh
# bramtok at its banner in tmux, which re-wraps its lines when the window
# narrows: after 80 -> 40 -> 25 columns the banner is on the bottom row only,
# no piece of an old one is left above it, and the run goes on.
set -eu
bramtok=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
command -v dash >/dev/null 2>&1 || { echo "dash is not installed"; exit 77; }

socket="bramtok-rewrap-$$"
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
seq 1 60 | sed 's/^/line /' > "$work/text"

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "env -i PATH=\"$PATH\" TERM=screen PS1='$ ' dash -i"

screen() { tmux -L "$socket" capture-pane -p; }
bottom() { screen | sed -n 25p; }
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

# Reverse video, as capture-pane -e shows it, on no row but the bottom one.
only_the_bottom_row_in_reverse() {
  [ -z "$(tmux -L "$socket" capture-pane -p -e | sed '$d' | grep "$(printf '\033')\[7m")" ]
}

banner=' -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------'
keys "$bramtok < $work/text" Enter
wait_for 'bottom | grep -q "BRAMTOK - press any key to continue"'
for width in 40 25; do
  tmux -L "$socket" resize-window -x $width -y 25
  wait_for "[ \"\$(bottom)\" = \"\$(printf '%s' \"\$banner\" | cut -c1-$width)\" ]"
  wait_for 'only_the_bottom_row_in_reverse'
  [ "$(screen | grep -c BRAMTOK)" -eq 1 ] || { echo "an old banner is left at $width columns"; screen; exit 1; }
done
keys " "
wait_for 'screen | grep -q "^line 48 *$"'
keys " "
wait_for 'bottom | grep -q "^\\$ *$"'
echo "tmux re-wrap: the banner redrawn at 40 and 25 columns with nothing of the old one left"
