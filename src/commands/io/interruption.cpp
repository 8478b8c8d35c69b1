/*
 * Turns the byte count that CountedProgress kept into the closing line of a stopped transfer,
 * under the signal's own status.
 */
#include "commands/io/interruption.h"

namespace rx11 {

void Interrupted(const ProgramExit& e, CountedProgress& progress, size_t total,
                 const std::string& unchanged) {
  progress.Ended();
  Fail(e.status(), "rx11: interrupted after " + std::to_string(progress.done()) + " of " +
                       std::to_string(total) + " bytes; " + unchanged);
}

}  // namespace rx11
