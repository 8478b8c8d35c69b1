/*
 * Turns the ProgramExit an action throws into a value to inspect; other exceptions pass through to
 * the caller.
 */
#include "support/exit_of.h"

#include <gtest/gtest.h>

namespace rx11::testing {

ProgramExit ExitOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& e) {
    return e;
  }
  ADD_FAILURE() << "the call returned instead of ending the program";
  return ProgramExit(-1, "no exit");
}

}  // namespace rx11::testing
