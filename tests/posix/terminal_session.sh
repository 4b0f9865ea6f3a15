# Sourced by the terminal scripts, with `terminal_test` set to the test's
# name: a scratch folder, and the same verbs for every kind of terminal a
# script drives: start one with a command, type into it, read its screen,
# resize it, end it. The kind is tmux, on a server of its own at each start;
# `terminal_kind=vterm` before sourcing gives a pseudo-terminal whose screen
# libvterm draws (`vterm_pane`, path in `vterm_pane`) instead. A script skips
# (exit status 77) where its kind cannot run.
#
#   start_terminal COMMAND...   an 80x25 terminal running COMMAND, in a plain
#                               environment (PATH, TERM, PS1='$ ')
#   keys KEY...                 typed: text, or Enter, Space, C-c and the like
#   screen, row N, bottom       the screen's text, its row N (1 is the top),
#                               its bottom row
#   resize_terminal COLUMNS ROWS
#   end_terminal                the terminal and what runs in it go away
#   at_prompt                   the shell's prompt is the last line shown
#   wait_for CONDITION          polls the shell condition for 30 seconds
#   needs PROGRAM               a skip without the program
terminal_kind=${terminal_kind:-tmux}

# Skips the test when a program it runs is missing.
needs() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }; }

work=$(mktemp -d)
terminals=0  # started so far: each is named after its number
trap 'end_terminal 2>/dev/null || true; rm -rf "$work"' EXIT

# The command line a terminal runs: the command in a plain environment.
plain_command() { echo "env -i PATH=\"$PATH\" TERM=$1 PS1='$ ' $2"; }

case $terminal_kind in
tmux)
  needs tmux
  # A server of its own at each start: one just ended may still hold its
  # socket, and a client that reaches it sees it exit.
  start_terminal() {
    terminals=$((terminals + 1))
    socket="$work/tmux-$terminal_test-$terminals"
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 "$(plain_command screen "$*")"
  }
  keys() { tmux -S "$socket" send-keys "$@"; }
  screen() { tmux -S "$socket" capture-pane -p; }
  resize_terminal() { tmux -S "$socket" resize-window -x "$1" -y "$2"; }
  end_terminal() { tmux -S "$socket" kill-server; }
  # What only tmux tells: its commands on the terminal's server.
  tmux_pane() { tmux -S "$socket" "$@"; }
  ;;
vterm)
  [ -x "${vterm_pane:-}" ] || { echo "no vterm_pane program given"; exit 77; }
  start_terminal() {
    terminals=$((terminals + 1))
    pane="$work/vterm-$terminal_test-$terminals"
    "$vterm_pane" start "$pane" 25 80 sh -c "exec $(plain_command xterm-256color "$*")"
  }
  keys() { "$vterm_pane" keys "$pane" "$@"; }
  screen() { "$vterm_pane" screen "$pane"; }
  resize_terminal() { "$vterm_pane" resize "$pane" "$2" "$1"; }
  end_terminal() { "$vterm_pane" end "$pane"; }
  ;;
*)
  echo "no terminal of the kind $terminal_kind"
  exit 77
  ;;
esac

row() { screen | sed -n "$1p"; }
bottom() { row 25; }
at_prompt() { screen | grep -v '^ *$' | tail -n 1 | grep -q '^\$ *$'; }

# Polls until the condition holds; gives up after about 30 seconds, saying
# which case (`case_name`, when set) never got there.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "${case_name:+$case_name: }never: $1"
      screen
      exit 1
    fi
    sleep 0.05
  done
}
