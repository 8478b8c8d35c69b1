# bash completion for rx11: the command words, the options, KIND, BANK, the --midi values that
# `rx11 --list-midi` prints, and file names where a file goes. The program is never run with
# anything but --list-midi, which only looks at the system.

_rx11_commands=(list export import backup restore receive send)
_rx11_options=(--midi --midi-log --channel --file --description --force --timeout --verify
  --pause -q --quiet --init --list-midi -h --help --version)

# The options whose value is the next argument.
_rx11_takes_value() {
  case $1 in
    --midi | --midi-log | --channel | --file | --description | --timeout | --pause) return 0 ;;
  esac
  return 1
}

# The words of the command line up to the cursor, into _rx11_words, as typed (quotes and
# backslashes kept), the last one the word being completed. The line is split here rather
# than taken from COMP_WORDS, which bash also splits at ':' and '=' (--midi=jack:NAME).
_rx11_split() {
  local line=${COMP_LINE:0:COMP_POINT} word='' quote='' c i
  _rx11_words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      [[ $c == "$quote" ]] && quote=''
      word+=$c
      continue
    fi
    case $c in
      \\) word+=$c${line:i+1:1}; ((i++)) ;;
      \" | \') quote=$c; word+=$c ;;
      [[:space:]]) [[ -n $word ]] && _rx11_words+=("$word"); word='' ;;
      *) word+=$c ;;
    esac
  done
  _rx11_words+=("$word")
}

# A word as the program receives it (good enough for option and command words, and for
# matching file names): without its quotes and backslashes.
_rx11_plain() {
  local w=${1//\\/}
  w=${w//\"/}
  printf '%s' "${w//\'/}"
}

# Offers each candidate that begins with TYPED (the value as typed, maybe quoted). Readline
# replaces only the part of the word after its last word-break character (':' in
# jack:NAME), so that part is what a candidate brings.
_rx11_offer() {
  local typed=$1 c text cut i
  shift
  if [[ $typed == [\"\']* ]]; then
    text=${typed:1}
    for c; do [[ $c == "$text"* ]] && COMPREPLY+=("$c"); done
    return
  fi
  cut=0
  for ((i = 0; i < ${#typed}; i++)); do
    c=${typed:i:1}
    if [[ $c == \\ ]]; then
      ((i++))
    elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      cut=$((i + 1))
    fi
  done
  for c; do
    printf -v c '%q' "$c"
    [[ $c == "$typed"* ]] && COMPREPLY+=("${c:cut}")
  done
}

# The --midi values: sim, then the first field of each port line of `rx11 --list-midi` (a
# stack port's whole name, which may hold blanks, before its "(in)" or "(out)").
_rx11_midi_values() {
  local program=$1 line
  printf '%s\n' sim
  "$program" --list-midi 2>/dev/null </dev/null | while IFS= read -r line; do
    case $line in
      *"not available"* | *"no ports"* | *"no MIDI ports"* | "") ;;
      *" (in)" | *" (out)") printf '%s\n' "${line% (*)}" ;;
      *) printf '%s\n' "${line%%[[:space:]]*}" ;;
    esac
  done
}

# File names (read into an array: a name such as '*' or 'a[1]' is not a pattern here); bash
# quotes them as it does file names.
_rx11_offer_files() {
  local text files
  text=$(_rx11_plain "$1")
  compopt -o filenames 2>/dev/null
  mapfile -t files < <(compgen -f -- "$text")
  COMPREPLY+=("${files[@]}")
}

# Completes the value of OPTION, typed so far as TYPED.
_rx11_value() {
  local option=$1 typed=$2 program=$3 values
  case $option in
    --midi)
      mapfile -t values < <(_rx11_midi_values "$program" | sort -u)
      _rx11_offer "$typed" "${values[@]}"
      ;;
    --midi-log | --file) _rx11_offer_files "$typed" ;;
  esac
}

# Completes the argument at POSITION (0 the command word) of the command COMMAND.
_rx11_argument() {
  local command=$1 position=$2 typed=$3 what=''
  if ((position == 0)); then
    _rx11_offer "$typed" "${_rx11_commands[@]}"
    return
  fi
  case $command:$position in
    export:1 | import:1 | backup:1 | restore:1 | receive:1) what='kind' ;;
    export:2 | import:2 | backup:2 | restore:2) what='bank' ;;
    export:3 | import:3 | receive:2 | send:1) what='file' ;;
  esac
  case $what in
    kind) _rx11_offer "$typed" pattern param ;;
    bank) _rx11_offer "$typed" 0 1 2 3 4 5 6 7 8 9 ;;
    file) _rx11_offer_files "$typed" ;;
  esac
}

_rx11() {
  COMPREPLY=()
  local _rx11_words
  _rx11_split
  local count=${#_rx11_words[@]} typed=${_rx11_words[${#_rx11_words[@]} - 1]}
  local program
  program=$(_rx11_plain "${_rx11_words[0]}")
  program=${program/#\~/$HOME}
  local awaiting='' options_end=0 w i
  local positionals=()
  for ((i = 1; i < count - 1; i++)); do
    w=$(_rx11_plain "${_rx11_words[i]}")
    if [[ -n $awaiting ]]; then
      awaiting=''
    elif ((!options_end)) && [[ $w == -- ]]; then
      options_end=1
    elif ((!options_end)) && [[ $w == -?* ]]; then
      [[ $w != *=* ]] && _rx11_takes_value "$w" && awaiting=$w
    else
      positionals+=("$w")
    fi
  done
  if [[ -n $awaiting ]]; then
    _rx11_value "$awaiting" "$typed" "$program"
  elif ((!options_end)) && [[ $typed == --*=* ]]; then
    _rx11_value "${typed%%=*}" "${typed#*=}" "$program"
  elif ((!options_end)) && [[ $typed == -* ]]; then
    _rx11_offer "$typed" "${_rx11_options[@]}"
  else
    _rx11_argument "${positionals[0]}" "${#positionals[@]}" "$typed"
  fi
}

complete -F _rx11 rx11
