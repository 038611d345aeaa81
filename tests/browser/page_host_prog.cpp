// A host for the browser test of the debugger page: starts the library
// with the window bit, registers a service of two message classes
// ("Alpha" mask 1, "Beta" mask 6), prints "url <page URL>", then reads
// commands from its standard input, one a line:
//   log <text>   logs the text (logMessage)
//   xml <text>   logs the text as XML (KivLogger::log, format 11)
//   flags        prints "flags <the service's flag word>"
//   quit         stops the library after errors (auto-close 0): the page
//                stays until its Close; prints "stopped" when done
#include <Kiv.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivString.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "logger/KivLoggerWindow.h"

namespace {
long gFlags = -1;
}

int main() {
  Kiv::init(0, 1);
  KivLoggerRegistrationData classes[] = {{"Alpha", 1}, {"Beta", 6}};
  KivLogger::registerService(KivProcess::nameToTag(KivString("PageHost")), classes, 2, &gFlags);
  std::cout << "url http://127.0.0.1:" << kivDebugPagePort() << "/?t=" << kivDebugPageToken()
            << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.compare(0, 4, "log ") == 0) {
      KivLogger::logMessage(line.c_str() + 4, nullptr, 0, nullptr);
    } else if (line.compare(0, 4, "xml ") == 0) {
      KivLogger::log(0, 0, KivString(line.c_str() + 4), 11, KivString("text/xml"));
    } else if (line == "flags") {
      std::cout << "flags " << __atomic_load_n(&gFlags, __ATOMIC_RELAXED) << std::endl;
    } else if (line == "quit") {
      KivLogger::setAutoClose(0);
      Kiv::destroy();
      std::cout << "stopped" << std::endl;
      return 0;
    }
    std::cout << "ok" << std::endl;
  }
  Kiv::destroy();
  return 0;
}
