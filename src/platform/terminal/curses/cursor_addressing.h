#pragma once

#include <string>

namespace rx11 {

// See CursesModule::CanPlaceCursor.
bool CanPlaceCursor(const std::string& type, int fd);

}  // namespace rx11
