#pragma once

#include <span>
#include <string_view>

#include "platform/pc/text_console.h"

namespace rx11 {

// One pass's drawing of a menu, in the window and colours in force: the window cleared, then
// from row 1 an empty row, the title, `subtitle` (empty for most menus), the items a row each,
// an empty row and the prompt, with the cursor left behind the prompt.
void DrawMenuScreen(TextConsole& con, std::string_view title, std::string_view subtitle,
                    std::span<const std::string_view> items, std::string_view prompt);

}  // namespace rx11
