// The ALSA module: connections through the ALSA sequencer, by RtMidi.

#include "platform/connection/stack/alsa/alsa_connection.h"
#include "platform/connection/stack/stack_module_of.h"

RX11_STACK_MODULE(rx11::OpenAlsaConnection, rx11::ListAlsaPorts)
