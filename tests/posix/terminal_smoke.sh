#!/bin/sh
# bramtok under a real interactive shell in a terminal: a page, Ctrl-Z and fg
# through the shell's own job control, then Ctrl-C; the terminal's settings
# must come back as they were and the shell must see the interrupt. This is
# what the pseudo-terminal tests cannot show: a real shell's handling of the
# stop, and in tmux a second terminal emulator drawing the banner.
set -eu
bramtok=$1

terminal_test=smoke
. "$(dirname "$0")/terminal_session.sh"
needs bash
seq 1 60 | sed 's/^/line /' > "$work/text"

start_terminal bash --norc --noprofile -i

keys "stty -g > $work/before; $bramtok < $work/text" Enter
wait_for 'bottom | grep -q "BRAMTOK - press any key"'
screen | sed -n 24p | grep -q "^line 24 *$"

keys C-z
wait_for 'screen | grep -q Stopped'
keys "stty -g > $work/stopped" Enter
wait_for '[ -s "$work/stopped" ]'
cmp -s "$work/before" "$work/stopped" || { echo "settings while stopped differ"; exit 1; }

keys "fg" Enter
wait_for 'bottom | grep -q "BRAMTOK - press any key"'
keys " "
wait_for 'screen | sed -n 24p | grep -q "^line 48 *$"'
wait_for 'bottom | grep -q "BRAMTOK - press any key"'

# The shell sees the interrupt: it drops the rest of the line, as for any
# command ended by Ctrl-C, and gives the status 130.
keys C-c
wait_for 'bottom | grep -q "^\\$ *$"'
screen | grep -q "BRAMTOK - press any key"  # the banner stays in view, as on DOS
keys "echo status=\$?; stty -g > $work/after" Enter
wait_for 'screen | grep -q "^status=130"'
wait_for '[ -s "$work/after" ]'
cmp -s "$work/before" "$work/after" || { echo "settings after the end differ"; exit 1; }
echo "$terminal_kind smoke: paged, stopped and continued, interrupted; settings as found"
