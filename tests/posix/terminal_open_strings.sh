#!/bin/sh
# bramtok in a terminal, on pages whose text leaves a string open (a device
# control string, an operating system command, and the strings terminals
# swallow) or ends one in a way terminals part on: tmux and others swallow
# everything up to the string terminator, so were any of the string sent, no
# banner would be seen and the pages after it would be lost.
set -eu
bramtok=$1

terminal_test=strings
. "$(dirname "$0")/terminal_session.sh"

# Each case: a name and what line 24 ends with, for printf.
while read -r case_name string; do
  {
    seq -f 'line %g' 23
    printf "line 24 $string\n"
    seq -f 'line %g' 25 59
  } > "$work/text"
  start_terminal LANG=C.UTF-8 sh -c "$bramtok < $work/text; sleep 60"
  wait_for 'row 25 | grep -q "BRAMTOK - press any key"'
  row 24 | grep -q "^line 24" || { echo "$case_name: line 24 is not above the first banner"; screen; exit 1; }
  keys " "
  wait_for 'row 24 | grep -q "^line 48 *$"'
  wait_for 'row 25 | grep -q "BRAMTOK - press any key"'
  keys " "
  wait_for 'screen | grep -q "^line 59 *$"'
  end_terminal
done <<'CASES'
device_control_string_left_open \033P1$r
device_control_string_after_bel \033P1$r\007
device_control_string_after_can \033P1$r\030
device_control_string_after_two_escapes \033P1$r\033\033\\
operating_system_command_left_open \033]0;title
application_program_command_left_open \033_x
operating_system_command_ended_by_bel \033]0;title\007
CASES
echo "$terminal_kind open strings: every banner seen, no page lost"
