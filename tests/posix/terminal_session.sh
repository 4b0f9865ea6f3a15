# Sourced by the terminal scripts, with `terminal_test` set to the test's
# name: a scratch folder, and the verbs of every kind of terminal the tests
# use, given by tests/terminals/terminal.py: start one with a command, type
# into it, read its screen, resize it, end it. The kind is tmux, or
# `terminal_kind` before sourcing: vterm (a pseudo-terminal libvterm draws),
# screen, xterm... A script skips (exit status 77) where its kind cannot run
# or cannot do what it asks.
#
#   start_terminal COMMAND...   an 80x25 terminal running COMMAND, in a plain
#                               environment (PATH, TERM, PS1='$ ')
#   keys KEY...                 typed: text, or Enter, Space, C-c and the like
#   screen, row N, bottom       the screen's text, its row N (1 is the top),
#                               its bottom row
#   resize_terminal COLUMNS ROWS
#   end_terminal                the terminal and what runs in it go away
#   tmux_pane ARGUMENT...       a tmux command on its server (tmux only)
#   at_prompt                   the shell's prompt is the last line shown
#   wait_for CONDITION          polls the shell condition for 30 seconds
#   needs PROGRAM               a skip without the program
case ${terminal_kind:=tmux} in
vterm) terminal_kind=libvterm ;;
esac
terminal_program="$(dirname "$0")/../terminals/terminal.py"
python=${PYTHON:-python3}

# Skips the test when a program it runs is missing.
needs() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }; }
needs "$python"

work=$(mktemp -d)
terminals=0  # started so far: each has a folder named after its number
trap 'end_terminal 2>/dev/null || true; rm -rf "$work"' EXIT

# A verb of the terminal; where the kind cannot do it, the script skips.
terminal() {
  status=0
  "$python" "$terminal_program" "$@" || status=$?
  [ $status -ne 77 ] || exit 77
  return $status
}

start_terminal() {
  terminals=$((terminals + 1))
  folder="$work/terminal-$terminals"
  terminal start "$terminal_kind" "$folder" "$@"
  terminal screen "$folder" >/dev/null  # every script reads it
}
keys() { terminal keys "$folder" "$@"; }
screen() { terminal screen "$folder"; }
resize_terminal() { terminal resize "$folder" "$1" "$2"; }
end_terminal() { terminal end "$folder"; }
tmux_pane() { terminal tmux "$folder" "$@"; }

row() { screen | sed -n "$1p"; }
bottom() { row 25; }
at_prompt() { screen | grep -v '^ *$' | tail -n 1 | grep -q '^\$ *$'; }

# Polls until the condition holds; gives up after 30 seconds, saying which
# case (`case_name`, when set) never got there.
wait_for() {
  give_up=$(($(date +%s) + 30))
  until eval "$1"; do
    if [ "$(date +%s)" -gt $give_up ]; then
      echo "${case_name:+$case_name: }never: $1"
      screen
      cat "$folder/keeper.log" 2>/dev/null  # what the terminal's keeper met
      exit 1
    fi
    sleep 0.05
  done
}
