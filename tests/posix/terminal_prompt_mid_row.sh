#!/bin/sh
# bramtok started after a prompt that left the cursor mid-row, in a real
# shell in a terminal: the text starts on a fresh row, so its first line of 78
# columns is not wrapped past the count and scrolled away before the banner.
set -eu
bramtok=$1

terminal_test=prompt_mid_row
. "$(dirname "$0")/terminal_session.sh"
needs dash
dots=$(printf '%75s' '' | tr ' ' .)
i=1
while [ $i -le 30 ]; do printf 'L%02d%s\n' $i "$dots"; i=$((i + 1)); done > "$work/w78"

start_terminal dash -i
wait_for 'screen | grep -q "^\$ *$"'
keys "clear; printf abc; $bramtok $work/w78" Enter
wait_for 'bottom | grep -q "BRAMTOK - press any key"'
# The prompt's row has scrolled away; the page's 24 lines fill the rest.
row 1 | grep -q "^L01\.\.\.*$" || { echo "the first line is not in view"; screen; exit 1; }
row 24 | grep -q "^L24\.\.\.*$" || { echo "the page's last line is not above the banner"; screen; exit 1; }
keys " "
wait_for 'screen | grep -q "^L30"'
wait_for 'bottom | grep -q "^\$ *$"'
echo "$terminal_kind prompt mid-row: the text starts on a fresh row"
