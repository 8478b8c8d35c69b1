#include "console/argument_number.h"

#include <cstddef>
#include <string>

#include "console/number.h"

namespace rx11 {

namespace {

// Where the digits, or the `$`, of a number begin: after the leading blanks and the sign.
size_t DigitsStart(std::string_view text) {
  size_t index = text.find_first_not_of(' ');
  if (index == std::string_view::npos) return text.size();
  if (text[index] == '+' || text[index] == '-') ++index;
  return index;
}

bool HasHexPrefix(std::string_view text, size_t index) {
  return text.size() - index >= 2 && text[index] == '0' &&
         (text[index + 1] == 'x' || text[index + 1] == 'X');
}

}  // namespace

int ParseArgumentNumber(std::string_view text, int32_t& value) {
  const size_t start = DigitsStart(text);
  if (!HasHexPrefix(text, start)) return ParseNumber(text, value);
  std::string dollar(text.substr(0, start));
  dollar += '$';
  dollar += text.substr(start + 2);
  const int status = ParseNumber(dollar, value);
  // A position after the `$` lies one further on in the text as given.
  return status > static_cast<int>(start) + 1 ? status + 1 : status;
}

}  // namespace rx11
