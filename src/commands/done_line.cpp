/*
 * Makes the whole line printable, prefix included, and adds the newline afterwards so that it
 * stays a real line end.
 */
#include "commands/done_line.h"

#include "platform/text/printable.h"

namespace rx11 {

void SayDone(CommandPlace& place, const Invocation& inv, const std::string& what) {
  if (!inv.quiet) place.err << Printable("rx11: " + what) << "\n";
}

}  // namespace rx11
