/*
 * Builds a C-style argv from a list of strings and passes it through parsing, then resolution.
 */
#include "support/resolved.h"

#include "platform/host/command_line.h"

namespace rx11::testing {

Invocation Resolved(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"rx11"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers stay valid because storage no longer grows from here.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return ResolveInvocation(ParseCommandLine(static_cast<int>(storage.size()), argv.data()));
}

}  // namespace rx11::testing
