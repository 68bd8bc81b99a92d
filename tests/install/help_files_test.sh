#!/usr/bin/env bash
# The help, the manual page and the completions agree: every command that
# `filterhost help` lists has a help with its options, the common options and
# two examples, and every option of every command is in the manual page and
# in both completion scripts.  Then "unknown command" with the nearest.
#   help_files_test.sh FILTERHOST MAN_PAGE BASH_COMPLETION ZSH_COMPLETION
set -euo pipefail
program=$1 man=$2 bash_completion=$3 zsh_completion=$4
failures=0
fault() { echo "FAULT: $*" >&2; failures=$((failures + 1)); }

# Fresh from the program (the build writes the files with the same walk).
for format in man bash zsh; do
  case $format in man) file=$man ;; bash) file=$bash_completion ;; zsh) file=$zsh_completion ;; esac
  cmp -s <("$program" help --format $format) "$file" || fault "$file is not what help --format $format gives"
done

# The options a help text lists: the spellings at the start of its option lines.
options_of() { grep -E '^  -' | sed -E 's/^  //; s/  .*//; s/ [^-][^ ]*$//' | tr ',' '\n' | sed 's/^ *//'; }

commands=$("$program" help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fault "filterhost help lists no command"
common=$("$program" help | sed -n '/^Common options/,/^$/p' | options_of)
for option in --from --to --quiet --plugins --help; do
  grep -qx -- "$option" <<<"$common" || fault "filterhost help does not list $option"
done
man_text=$(sed 's/\\-/-/g' "$man")
for command in $commands; do
  help=$("$program" help "$command")
  [[ $help == "$("$program" "$command" --help)" ]] || fault "$command: help $command and $command --help differ"
  grep -q "^Usage: filterhost $command" <<<"$help" || fault "$command: no usage line"
  examples=$(sed -n '/^Examples:/,$p' <<<"$help" | grep -c "^  filterhost $command" || true)
  (( examples >= 2 )) || fault "$command: $examples examples (two wanted)"
  listed=$(sed -n '/^Common options:/,/^$/p' <<<"$help" | options_of)
  [[ $listed == "$common" ]] || fault "$command: its help does not list the common options"
  grep -q "^\.SS \"$command\"" "$man" || fault "$command: not in the manual page"
  grep -qw -- "$command" "$bash_completion" || fault "$command: not in the bash completion"
  grep -q "^  '$command:" "$zsh_completion" || fault "$command: not in the zsh completion"
  for option in $( (sed -n '/^Options:/,/^$/p' <<<"$help" | options_of; echo "$common") | sort -u); do
    grep -qF -- "$option" <<<"$man_text" || fault "$command $option: not in the manual page"
    grep -qw -- "$option" "$bash_completion" || fault "$command $option: not in the bash completion"
    grep -qF -- "'$option[" "$zsh_completion" || fault "$command $option: not in the zsh completion"
  done
done

# Unknown commands, also after "help".
for line in "conver x|convert" "hlep|help" "help infi|info"; do
  words=${line%|*} nearest=${line#*|}
  set +e
  err=$("$program" $words 2>&1 >/dev/null)
  status=$?
  set -e
  first=${words#help }
  first=${first%% *}
  [[ $status == 2 ]] || fault "filterhost $words: exit status $status"
  [[ $err == "filterhost: unknown command \"$first\" (did you mean \"$nearest\"? see filterhost help)" ]] ||
    fault "filterhost $words: $err"
done

# The completion scripts load in their shells.
bash -c "source '$bash_completion'; complete -p filterhost" >/dev/null || fault "bash completion does not load"
COMP_WORDS=(filterhost con) COMP_CWORD=1
source "$bash_completion"
_filterhost || true
[[ ${COMPREPLY[*]} == convert ]] || fault "bash completion of \"con\": ${COMPREPLY[*]}"
COMP_WORDS=(filterhost convert --sa) COMP_CWORD=2
_filterhost || true
[[ ${COMPREPLY[*]} == --salvage ]] || fault "bash completion of \"convert --sa\": ${COMPREPLY[*]}"
if command -v zsh >/dev/null; then
  zsh -n "$zsh_completion" || fault "zsh completion does not parse"
fi
if command -v groff >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man" 2>&1)
  [[ -z $warnings ]] || fault "the manual page: $warnings"
fi

(( failures == 0 )) || { echo "$failures faults" >&2; exit 1; }
echo "help, manual page and completions agree for: $commands" | tr '\n' ' '
echo
