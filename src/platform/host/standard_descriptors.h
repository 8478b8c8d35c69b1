#pragma once

#include "platform/host/file_system.h"

namespace rx11 {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later (the bank file, the MIDI log, a file written beside its place) takes a
// standard stream's number and gets what is written there. For the program's first moment,
// before anything is opened: a later call finds 0-2 open.
void OpenClosedStandardDescriptors();

// The standard input and output a file system hands out for `-`: a descriptor that was closed
// when the program began stands as -1, which every use refuses with EBADF, so that `-` never
// reads or writes the /dev/null put in its place.
StandardStreams StandardStreamsAsFound();

}  // namespace rx11
