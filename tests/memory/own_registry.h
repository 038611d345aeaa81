// Gives the test process debug-view registry names of its own, so that the
// checking heap's registration never touches the machine-wide table and
// parallel test processes never share one.
#ifndef KIV_TESTS_MEMORY_OWN_REGISTRY_H
#define KIV_TESTS_MEMORY_OWN_REGISTRY_H

#include <unistd.h>

#include <string>

#include "memory/KivDebugView.h"

inline void useOwnRegistry() {
  std::string id = std::to_string(getpid());
  kivDebugViewSetNames(("/kivtest_dbgview_" + id).c_str(), ("/kivtest_dbgviewmx_" + id).c_str(),
                       ("/kivtest_memmpmx_" + id).c_str());
}

#endif
