// The logger's process state (slot 43), for the library's own readers.
#ifndef KIV_LOGGER_KIVLOGGERSTATE_H
#define KIV_LOGGER_KIVLOGGERSTATE_H

#include <KivAPI.h>

// The auto-close flag: 1 at start and without a logger state.
KIV_INTERNAL int kivLoggerAutoClose();

#endif
