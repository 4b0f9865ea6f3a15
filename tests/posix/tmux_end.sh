#!/bin/sh
# bramtok's end in tmux, after text that set reverse video, hid the cursor
# and left a device control string open, which tmux takes everything up to
# a string terminator into: the shell's next words must show, plainly, with
# the cursor in view.
set -eu
bramtok=$1

terminal_test=end
. "$(dirname "$0")/terminal_session.sh"
needs dash

start_terminal dash -i

# The arithmetic shows only in the shell's output, not in the command line.
keys "printf 'shown\\n\\033[7m\\033[?25lX\\n\\033P1\$r' | $bramtok; echo after-\$((1+1))" Enter
wait_for 'screen | grep -q "^after-2"'
tmux_pane capture-pane -p -e | grep "after-2" | grep -q "$(printf '\033')\[7m" &&
  { echo "the shell's words are in reverse video"; exit 1; }
[ "$(tmux_pane display -p '#{cursor_flag}')" = 1 ] || { echo "the cursor is hidden"; exit 1; }
echo "tmux end: after an open string, reverse video and a hidden cursor, the shell shows plainly"
