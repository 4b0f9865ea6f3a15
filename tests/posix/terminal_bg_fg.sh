#!/bin/sh
# bramtok stopped at its banner, continued in the background with bg, where
# it stops again on the terminal, then brought back with fg, in bash and in
# dash: one banner is drawn again, as after Ctrl-Z and fg alone.
set -eu
bramtok=$1

terminal_test=bg_fg
. "$(dirname "$0")/terminal_session.sh"
seq 1 60 | sed 's/^/line /' > "$work/text"

banners() { screen | grep -c "BRAMTOK - press any key" || true; }

for shell in bash dash; do
  case_name=$shell
  needs $shell
  if [ $shell = bash ]; then start_terminal bash --norc --noprofile -i; else start_terminal dash -i; fi
  wait_for 'screen | grep -q "^\$ *$"'
  keys "clear; $bramtok < $work/text" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  keys C-z
  wait_for 'screen | grep -q Stopped'
  keys "clear" Enter
  wait_for '[ "$(banners)" -eq 0 ]'
  keys "bg" Enter
  sleep 0.5  # it runs, and stops again on the terminal
  keys "fg" Enter
  wait_for 'bottom | grep -q "BRAMTOK - press any key"'
  sleep 0.5  # a second banner would come at once
  [ "$(banners)" -eq 1 ] || { echo "$shell: $(banners) banners after bg and fg"; screen; exit 1; }
  keys " "
  wait_for 'screen | grep -q "^line 48 *$"'
  keys C-c
  wait_for 'bottom | grep -q "^\$ *$"'
  end_terminal
done
echo "$terminal_kind bg and fg: one banner drawn again, in bash and in dash"
