#pragma once

#include <span>
#include <string>
#include <vector>

#include "rx11/parameters.h"

namespace rx11 {

// A setting as the commands take it, in words: `drum DRUM channel|note|level|accent|pan N`,
// `volume N`, `instrument GROUP VARIATION`, `sysex-available`, `metronome LEVEL [accented]`.
// Words in any case; numbers in the program's own conversion (`$24` is 36); a drum, a group and
// a variation by number (a letter A-P for a drum) or by the name the menus show, a blank written
// `-` (`HH-OPEN`, `HI-TUNE-3`); `all` for the sixteen drums, A to P.
//
// `changes` are the parameter changes it stands for, in the order they are sent; `problem` names
// what was expected and what was given where the words are no setting ("a drum's note is a
// number from 36 to 99, not 12"), and then `changes` is empty.
struct ParsedSetting {
  std::vector<ParameterSetting> changes;
  std::string problem;
};
ParsedSetting ParseSetting(std::span<const std::string> words);

}  // namespace rx11
