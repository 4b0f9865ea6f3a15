#!/bin/sh
# Text that reprograms the terminal, paged under a real interactive shell
# (dash, then bash) in tmux: whatever way bramtok ends (the end of the text,
# Ctrl-C at the banner, a signal while a page is being written), the modes
# the text changed must be back at their defaults for the shell: no mouse or
# focus reports, no bracketed paste, the usual cursor keys and keypad, no
# insert mode, autowrap on and the cursor shown.
set -eu
bramtok=$1

terminal_test=modes
. "$(dirname "$0")/terminal_session.sh"
needs dash
needs bash

# Mouse reports of every kind, focus reports, bracketed paste, application
# cursor keys and keypad, insert mode, no autowrap, a hidden cursor.
modes='\033[?1000h\033[?1002h\033[?1003h\033[?1006h\033[?1004h\033[?2004h\033[?1h\033=\033[4h\033[?7l\033[?25l'
{ printf "first $modes line\n"; seq -f 'line %g' 2 40; } > "$work/long"
printf "short $modes text\n" > "$work/short"
mkfifo "$work/fifo"

flags='#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}'
flags="$flags #{keypad_cursor_flag}#{keypad_flag} #{insert_flag} #{wrap_flag}#{cursor_flag}"
expected='0000 00 0 11'

# What the shell is left with: the flags tmux keeps for the pane, and a paste
# into cat -v, which shows the bracketing codes if the mode is still on.
expect_modes_back() {
  now=$(tmux_pane display -p "$flags")
  [ "$now" = "$expected" ] || { echo "$case_name: modes left as $now, not $expected"; screen; exit 1; }
  tmux_pane set-buffer -b probe "pasted"
  keys "clear; cat -v" Enter
  sleep 0.3
  tmux_pane paste-buffer -p -b probe
  keys Enter C-d
  wait_for 'screen | grep -q "^pasted"'
  screen | grep -q '\^\[\[200~' && { echo "$case_name: bracketed paste left on"; exit 1; }
  return 0
}

for shell in "dash -i" "bash --norc --noprofile -i"; do
  case_name="end of the text, $shell"
  start_terminal $shell
  wait_for 'screen | grep -q "^\\$"'
  keys "$bramtok $work/long" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  keys " "
  wait_for 'screen | grep -q "^line 40"'
  wait_for at_prompt
  expect_modes_back
  end_terminal

  case_name="Ctrl-C at the banner, $shell"
  start_terminal $shell
  wait_for 'screen | grep -q "^\\$"'
  keys "$bramtok $work/long" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  keys C-c
  wait_for at_prompt
  expect_modes_back
  end_terminal

  # The text is written, and bramtok waits for more of it, when SIGTERM comes.
  case_name="a signal mid-page, $shell"
  start_terminal $shell
  wait_for 'screen | grep -q "^\\$"'
  { cat "$work/short"; sleep 60; } > "$work/fifo" &
  writer=$!
  keys "sh -c 'echo \$\$ > $work/pid; exec $bramtok' < $work/fifo" Enter
  wait_for 'screen | grep -q "^short"'
  wait_for '[ -s "$work/pid" ]'
  kill -TERM "$(cat "$work/pid")"
  rm -f "$work/pid"
  kill "$writer"
  wait_for at_prompt
  expect_modes_back
  end_terminal
done
echo "tmux text modes: after each way out, in dash and bash, the shell has the usual modes"
