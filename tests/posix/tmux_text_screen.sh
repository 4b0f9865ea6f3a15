#!/bin/sh
# Text that would take the screen from the pager or ask the terminal for
# answers, paged under a real interactive shell (dash, then bash) in tmux.
# Scroll regions, origin mode, the alternate screens, erasures and a full
# reset are not sent: every line is on the screen at its pause or at the
# end, none pushed off by a fresh row, and the shell gets the normal screen
# with the whole screen to scroll. The questions are not sent either: no
# answer ends a pause, and none is typed at the shell's prompt.
set -eu
bramtok=$1

terminal_test=screen
. "$(dirname "$0")/terminal_session.sh"
needs dash
needs bash

# Line n of the text, with the sequence it carries.
while read -r number sequence; do
  printf "line $number$sequence\n"
done > "$work/screen" <<'LINES'
1
2
3 \033[3;10r
4
5 \033[?6h
6
7 \033[?1049h
8
9 \033[2J
10
11 \033c
12
13 \033[?47h
14
15 \033[?1047h
16
17 \033[J
18 \033[1J
19 \033[3J
20 \033[?2J
21
22 \033[?6;1049h
23
24 \033[5;20r
25
26 \033[?1049h
27 \033[2J
28
LINES

# The questions end line 24, so that the answers come while the banner waits.
{
  seq -f 'line %g' 23
  printf 'line 24\033[6n\033[5n\033[c\033[>c\033[18t\033]11;?\007\033]10;?\033\\\033P$qm\033\\\n'
  seq -f 'line %g' 25 30
} > "$work/questions"

# Rows `first` to `last` of the screen hold lines `from` on, and nothing more.
expect_lines() {
  first=$1 last=$2 from=$3
  shown=$(screen)
  n=$from
  for r in $(seq "$first" "$last"); do
    [ "$(printf '%s\n' "$shown" | sed -n "${r}p" | sed 's/ *$//')" = "line $n" ] ||
      { echo "$case_name: row $r is not line $n"; printf '%s\n' "$shown"; exit 1; }
    n=$((n + 1))
  done
}

for shell in "dash -i" "bash --norc --noprofile -i"; do
  case_name="screen, $shell"
  start_terminal $shell
  wait_for at_prompt
  keys "clear; $bramtok $work/screen" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  expect_lines 1 24 1
  keys " "
  wait_for at_prompt
  expect_lines 21 24 25
  state=$(tmux_pane display -p '#{alternate_on} #{origin_flag} #{scroll_region_upper}-#{scroll_region_lower}')
  [ "$state" = "0 0 0-24" ] ||
    { echo "$case_name: alternate screen, origin mode, scroll region left as $state"; exit 1; }
  end_terminal

  case_name="questions, $shell"
  start_terminal $shell
  wait_for at_prompt
  keys "clear; $bramtok $work/questions" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  sleep 0.5  # answers come at once; none may end the pause
  bottom | grep -q "BRAMTOK - press any key" || { echo "$case_name: an answer ended the pause"; exit 1; }
  row 24 | grep -q "^line 24 *$" || { echo "$case_name: line 24 is not above the banner"; exit 1; }
  keys " "
  wait_for at_prompt
  sleep 0.5
  keys "echo typed:" Enter
  wait_for 'screen | grep -q "^typed: *$"'
  screen | grep -q '^\$ echo typed: *$' || { echo "$case_name: answers typed at the prompt"; screen; exit 1; }
  end_terminal
done
echo "tmux text screen: every line seen, the screen and the prompt as the shell left them"
