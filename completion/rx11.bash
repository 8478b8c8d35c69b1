# bash completion for rx11: the command words, the options, KIND, BANK, the words of a
# setting, the --midi and --midi-in values that `rx11 --list-midi` prints (and sim:1 to sim:16
# after `sim:`), and file names where
# a file goes (.syx files where import reads one), with `-` (standard input or output) among them.
# The program is never run with anything but --list-midi, which only looks at the system.

_rx11_commands=(list export import backup restore receive send set apply start stop continue
  break song clock probe monitor)
_rx11_options=(-p --midi --midi-in --midi-log --channel --file --description --force --timeout
  --verify --listen --pause --dry-run --hex --tsv --ignore-checksum --bpm --beats --start
  --setup -q --quiet -l --init --list-midi -h --help --version)

# The words of a setting, as the parameter change menu names drums, groups and variations.
_rx11_settings=(drum volume instrument sysex-available metronome)
_rx11_drums=(A B C D E F G H I J K L M N O P SD1 TOM1 TOM2 BD1 HH-OPEN RIDE COWBELL SHAKER SD2
  TOM3 TOM4 BD2 HH-CLOSED CRASH RIMSHOT CLAPS all)
_rx11_drum_settings=(channel note level accent pan)
_rx11_groups=(SD1 SD2 BD1 BD2 HH-CLOSED HH-OPEN COWBELL RIMSHOT CLAPS)

# The variations of the instrument group GROUP (its name or number, in any case).
_rx11_variations() {
  case ${1^^} in
    1 | SD1 | 2 | SD2) echo HEAVY MEDIUM LIGHT HI-TUNE-1 HI-TUNE-2 HI-TUNE-3 HI-TUNE-4 HI-TUNE-5 ;;
    3 | BD1 | 4 | BD2) echo MEDIUM-1 MEDIUM-2 HEAVY ;;
    5 | HH-CLOSED) echo CLOSED-1 CLOSED-2 PEDAL ;;
    6 | HH-OPEN) echo HH-OPEN-1 HH-OPEN-2 ;;
    7 | COWBELL) echo COWBELL-1 COWBELL-2 ;;
    8 | RIMSHOT) echo RIMSHOT-1 RIMSHOT-2 ;;
    9 | CLAPS) echo CLAPS-1 CLAPS-2 ;;
  esac
}

# The options whose value is the next argument.
_rx11_takes_value() {
  case $1 in
    -p | --midi | --midi-in | --midi-log | --channel | --file | --description | --timeout | \
      --pause | --bpm | \
      --beats | --setup) return 0 ;;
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

# Offers each of the words that begins with TYPED in any case, as the program takes a setting's
# words.
_rx11_offer_words() {
  local typed=${1,,} c
  shift
  for c; do [[ ${c,,} == "$typed"* ]] && COMPREPLY+=("$c"); done
}

# The --midi values from `rx11 --list-midi`, which work as typed: sim, each client of a stack
# (its whole line, `jack:CLIENT`, which may hold blanks), and the first field of each device's
# line. A single port is not offered: it would be found one way only. With `in`, the --midi-in
# values: each client and each port to listen to (`jack:NAME`, before its "(in)").
_rx11_midi_values() {
  local program=$1 side=$2 line
  [[ $side == in ]] || printf '%s\n' sim
  "$program" --list-midi 2>/dev/null </dev/null | while IFS= read -r line; do
    case $line in
      *"not available"* | *"no ports"* | *"no MIDI ports"* | "") ;;
      "  "*" (in)") [[ $side == in ]] && printf '%s\n' "${line:2:${#line}-7}" ;;
      "  "*) ;;
      alsa:* | jack:*) printf '%s\n' "$line" ;;
      *) [[ $side == in ]] || printf '%s\n' "${line%%[[:space:]]*}" ;;
    esac
  done
}

# File names (read into an array: a name such as '*' or 'a[1]' is not a pattern here); bash
# quotes them as it does file names. With `syx`, only .syx files (in any case) and folders.
_rx11_offer_files() {
  local text files f
  text=$(_rx11_plain "$1")
  compopt -o filenames 2>/dev/null
  mapfile -t files < <(compgen -f -- "$text")
  if [[ $2 == syx ]]; then
    for f in "${files[@]}"; do
      [[ -d $f || ${f,,} == *.syx ]] && COMPREPLY+=("$f")
    done
  else
    COMPREPLY+=("${files[@]}")
  fi
}

# Completes the value of OPTION, typed so far as TYPED. After `sim:` the --midi values are the
# simulated RX11 on each channel, which no port of --list-midi can be.
_rx11_value() {
  local option=$1 typed=$2 program=$3 values
  case $option in
    -p | --midi)
      if [[ $(_rx11_plain "$typed") == sim:* ]]; then
        _rx11_offer "$typed" sim:{1..16}
        return
      fi
      mapfile -t values < <(_rx11_midi_values "$program" "${option#--midi-}" | sort -u)
      _rx11_offer "$typed" "${values[@]}"
      ;;
    --midi-in)
      mapfile -t values < <(_rx11_midi_values "$program" "${option#--midi-}" | sort -u)
      _rx11_offer "$typed" "${values[@]}"
      ;;
    --midi-log | --file | --setup) _rx11_offer_files "$typed" ;;
    --channel) _rx11_offer "$typed" {1..16} ;;
  esac
}

# Completes word POSITION (1 the first) of a setting whose words so far are the rest.
_rx11_setting() {
  local typed=$1 position=$2
  shift 2
  case $position:${1,,} in
    1:*) _rx11_offer_words "$typed" "${_rx11_settings[@]}" ;;
    2:drum) _rx11_offer_words "$typed" "${_rx11_drums[@]}" ;;
    3:drum) _rx11_offer_words "$typed" "${_rx11_drum_settings[@]}" ;;
    2:instrument) _rx11_offer_words "$typed" "${_rx11_groups[@]}" ;;
    # shellcheck disable=SC2046
    3:instrument) _rx11_offer_words "$typed" $(_rx11_variations "$2") ;;
    3:metronome) _rx11_offer_words "$typed" accented ;;
  esac
}

# Whether the argument at POSITION of the command COMMAND is a FILE, which `-` may stand for.
_rx11_is_file() {
  case $1:$2 in
    export:3 | receive:2 | apply:1 | import:3 | send:1) return 0 ;;
  esac
  return 1
}

# Completes the argument at POSITION (0 the command word) of the command COMMAND, whose
# arguments so far follow.
_rx11_argument() {
  local command=$1 position=$2 typed=$3 what=''
  shift 3
  if ((position == 0)); then
    _rx11_offer "$typed" "${_rx11_commands[@]}"
    return
  fi
  if [[ $command == set ]]; then
    _rx11_setting "$typed" "$position" "$@"
    return
  fi
  case $command:$position in
    export:1 | import:1 | backup:1 | restore:1 | receive:1) what='kind' ;;
    export:2 | import:2 | backup:2 | restore:2) what='bank' ;;
    export:3 | receive:2 | apply:1 | send:1) what='file' ;;
    import:3) what='syx' ;;
    song:1) what='song' ;;
  esac
  case $what in
    kind) _rx11_offer "$typed" pattern param ;;
    bank | song) _rx11_offer "$typed" 0 1 2 3 4 5 6 7 8 9 ;;
    file) _rx11_offer_files "$typed" ;;
    syx) _rx11_offer_files "$typed" syx ;;
  esac
  if [[ -z $typed ]] && _rx11_is_file "$command" "$position"; then COMPREPLY+=(-); fi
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
    if [[ $typed == - ]] && _rx11_is_file "${positionals[0]}" "${#positionals[@]}"; then
      COMPREPLY+=(-)
    fi
  else
    _rx11_argument "${positionals[0]}" "${#positionals[@]}" "$typed" "${positionals[@]:1}"
  fi
}

complete -F _rx11 rx11
