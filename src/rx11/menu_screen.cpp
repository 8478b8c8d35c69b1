/*
 * Draws a menu strictly from the top down, so the item count sets the prompt's row: nine items
 * give row 14.
 */
#include "rx11/menu_screen.h"

namespace rx11 {

void DrawMenuScreen(TextConsole& con, std::string_view title, std::string_view subtitle,
                    std::span<const std::string_view> items, std::string_view prompt) {
  con.ClrScr();
  con.WriteLn();
  con.WriteLn(title);
  con.WriteLn(subtitle);
  for (std::string_view item : items) con.WriteLn(item);
  con.WriteLn();
  con.Write(prompt);
}

}  // namespace rx11
