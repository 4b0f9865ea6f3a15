#!/bin/sh
# bramtok in tmux, on pages whose text leaves a string open (a device control
# string, an operating system command, and the strings terminals swallow) or
# ends one in a way terminals part on: tmux swallows everything up to the
# string terminator, so unless the pause ends the string, no banner is seen
# and the pages after it are lost.
set -eu
bramtok=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }

socket="bramtok-strings-$$"
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

screen() { tmux -L "$socket" capture-pane -p; }
row() { screen | sed -n "$1p"; }
keys() { tmux -L "$socket" send-keys "$@"; }

# Polls until the condition holds; gives up after about 30 seconds.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "$name: never: $1"
      screen
      exit 1
    fi
    sleep 0.05
  done
}

# Each case: a name and what line 24 ends with, for printf.
while read -r name string; do
  {
    seq -f 'line %g' 23
    printf "line 24 $string\n"
    seq -f 'line %g' 25 59
  } > "$work/text"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env -i PATH=\"$PATH\" TERM=screen LANG=C.UTF-8 $bramtok < $work/text; sleep 60"
  wait_for 'row 25 | grep -q "BRAMTOK - press any key"'
  row 24 | grep -q "^line 24" || { echo "$name: line 24 is not above the first banner"; screen; exit 1; }
  keys " "
  wait_for 'row 24 | grep -q "^line 48 *$"'
  wait_for 'row 25 | grep -q "BRAMTOK - press any key"'
  keys " "
  wait_for 'screen | grep -q "^line 59 *$"'
  tmux -L "$socket" kill-server
done <<'CASES'
device_control_string_left_open \033P1$r
device_control_string_after_bel \033P1$r\007
device_control_string_after_can \033P1$r\030
device_control_string_after_two_escapes \033P1$r\033\033\\
operating_system_command_left_open \033]0;title
application_program_command_left_open \033_x
operating_system_command_ended_by_bel \033]0;title\007
CASES
echo "tmux open strings: every banner seen, no page lost"
