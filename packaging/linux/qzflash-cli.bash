# bash completion for qzflash-cli: its commands, their options, and files or
# folders where an option or a command takes one.
_qzflash_cli() {
  local cur prev words cword
  _init_completion || return
  if [ "$cword" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'rows query search captures info save --version --help' -- "$cur")
    return
  fi
  local options="" archive="--archive --archive-rate --archive-timeout --at"
  case $prev in
    --archive-rate | --archive-timeout | --at) return ;;
  esac
  case ${words[1]} in
    rows | info) options="--json" ;;
    search) options="--json $archive" ;;
    captures) options="--json --archive --archive-rate" ;;
    save)
      case $prev in
        --out) _filedir -d; return ;;
        --page) _filedir; return ;;
        --warc) _filedir 'warc.gz'; return ;;
        --jobs | --rate | --retries | --max-size | --connect-timeout | --stall-timeout) return ;;
      esac
      options="--out --page --jobs --rate --retries --max-size --connect-timeout --stall-timeout --warc --quiet --json $archive"
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [ "${words[1]}" = rows ] || [ "${words[1]}" = info ]; then
    _filedir
  fi
} &&
  complete -F _qzflash_cli qzflash-cli
