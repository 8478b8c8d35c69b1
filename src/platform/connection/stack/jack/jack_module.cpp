// The JACK module: connections through the program's own JACK client.

#include "platform/connection/stack/jack/jack_connection.h"
#include "platform/connection/stack/stack_module_of.h"

RX11_STACK_MODULE(rx11::OpenJackConnection, rx11::ListJackPorts)
