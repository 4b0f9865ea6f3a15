# Sourced by the tmux tests, with `tmux_test` set to the test's name: a tmux
# server on a socket of the test's own, a scratch folder, and the ways to
# start a window, to type and to look. Exits 77, a skip, without tmux.
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }

# The server's socket is in the scratch folder, which goes with it.
work=$(mktemp -d)
socket="$work/tmux-$tmux_test"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# Skips the test when a program it runs is missing.
needs() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }; }

# A window of 80x25 running the command given, in a plain environment.
start_window() {
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env -i PATH=\"$PATH\" TERM=screen PS1='$ ' $*"
}

screen() { tmux -S "$socket" capture-pane -p; }
row() { screen | sed -n "$1p"; }
bottom() { row 25; }
keys() { tmux -S "$socket" send-keys "$@"; }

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
