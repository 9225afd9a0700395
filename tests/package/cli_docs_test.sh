#!/usr/bin/env bash
# qzflash-cli's commands and options as its usage text names them, each in
# its manual page and offered by its bash completion; both manual pages read
# by man without a warning (as lintian reads them); and the completion's
# answers to a table of command lines.
#   cli_docs_test.sh QZFLASH-CLI COMPLETION QZFLASH.1 QZFLASH-CLI.1
set -uo pipefail
cli=$1 completion=$2
pages=("$3" "$4")
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}

for page in "${pages[@]}"; do
  check "$(basename "$page"): man reads it without a warning" "" \
    "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
done
check "qzflash.1 names its page's program" 1 "$(grep -c '^qzflash \\- ' "${pages[0]}")"

# ---- the completion, as bash-completion runs it
source /usr/share/bash-completion/bash_completion
source "$completion"
complete_line() {  # the replies for a command line, the cursor at its end
  local COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDS COMP_CWORD COMPREPLY=()
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _qzflash_cli qzflash-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# ---- every command and option of the usage text
usage=$("$cli" 2>&1 >/dev/null)
check "no command is a usage error naming the commands" 1 "$(grep -c '^qzflash-cli: no command; usage:' <<<"$usage")"
for asked in --help -h "save --help" "rows -h"; do
  # shellcheck disable=SC2086 # the command's words
  help=$("$cli" $asked 2>/dev/null)
  check "$asked: the usage text on standard output, status 0" "0 ${usage#*; }" "$? $help"
done
# One line per command: "rows [--json] [FILE]", ..., "--version", "--help", "save [--out DIR] ...".
segments=$(sed 's/^.*usage: //; s/^ *//; s/qzflash-cli //g; s/ | \([a-z]\|--version\|--help\)/\n\1/g' <<<"$usage")
# A line "NAME: options" names options that the commands showing [NAME] take.
while read -r name definition; do
  segments=$(grep -v "^$name " <<<"$segments" | sed "s/\[${name%:}\]/[$definition]/g")
done < <(grep -E '^[A-Z]+: ' <<<"$segments")
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "${pages[1]}" 2>/dev/null | col -b)
commands=$(complete_line "qzflash-cli ")
while read -r command rest; do
  check "completion offers the command $command" 1 "$(tr ' ' '\n' <<<"$commands" | grep -cx -- "$command")"
  check "the manual page shows qzflash-cli $command" 1 "$(grep -c -- "^ *qzflash-cli $command\\b" <<<"$manual" | sed 's/[1-9][0-9]*/1/')"
  [ "$command" = --version ] || [ "$command" = --help ] && continue
  offered=$(complete_line "qzflash-cli $command --")
  for option in $(grep -o -- '--[a-z-]*' <<<"$rest" | sort -u); do
    check "$command $option: completion offers it" 1 "$(tr ' ' '\n' <<<"$offered" | grep -cx -- "$option")"
    check "$command $option: the manual page describes it" 1 "$(grep -c -- "^ *$option\\b" <<<"$manual" | sed 's/[1-9][0-9]*/1/')"
  done
done <<<"$segments"

# ---- what the completion answers, where it matters (in a folder of known files)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qz-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/modules" && touch "$scratch/page.html" "$scratch/one.swf"
cd "$scratch" || exit 1
while IFS='|' read -r line expected; do
  check "completion of '$line'" "$expected" "$(complete_line "$line")"
done <<'EOF_CASES'
qzflash-cli s|save search
qzflash-cli c|captures
qzflash-cli search --a|--archive --archive-rate --archive-timeout --at
qzflash-cli search --at |
qzflash-cli save --r|--rate --retries
qzflash-cli save --out |modules
qzflash-cli save --page |modules one.swf page.html
qzflash-cli save --jobs |
qzflash-cli save --jobs 8 --q|--quiet
qzflash-cli save --w|--warc
qzflash-cli info |modules one.swf page.html
qzflash-cli rows --|--json
qzflash-cli query |
EOF_CASES

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
