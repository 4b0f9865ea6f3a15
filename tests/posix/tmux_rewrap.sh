#!/bin/sh
# bramtok at its banner in tmux, which re-wraps its lines when the window
# narrows: after 80 -> 40 -> 25 columns the banner is on the bottom row only,
# no piece of an old one is left above it, and the run goes on.
set -eu
bramtok=$1

terminal_test=rewrap
. "$(dirname "$0")/terminal_session.sh"
needs dash
seq 1 60 | sed 's/^/line /' > "$work/text"

start_terminal dash -i

# Reverse video, as capture-pane -e shows it, on no row but the bottom one.
only_the_bottom_row_in_reverse() {
  [ -z "$(tmux_pane capture-pane -p -e | sed '$d' | grep "$(printf '\033')\[7m")" ]
}

banner=' -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------'
keys "$bramtok < $work/text" Enter
wait_for 'bottom | grep -q "BRAMTOK - press any key to continue"'
for width in 40 25; do
  resize_terminal $width 25
  wait_for "[ \"\$(bottom)\" = \"\$(printf '%s' \"\$banner\" | cut -c1-$width)\" ]"
  wait_for 'only_the_bottom_row_in_reverse'
  [ "$(screen | grep -c BRAMTOK)" -eq 1 ] || { echo "an old banner is left at $width columns"; screen; exit 1; }
done
keys " "
wait_for 'screen | grep -q "^line 48 *$"'
keys " "
wait_for 'bottom | grep -q "^\\$ *$"'
echo "tmux re-wrap: the banner redrawn at 40 and 25 columns with nothing of the old one left"
