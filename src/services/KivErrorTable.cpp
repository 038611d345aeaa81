// The error table "KivErr.xml" next to the executable, read by the first
// start-up.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>

#include <cstdio>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "services/KivConfigurationServices.h"
#include "services/KivStartup.h"
#include "services/KivStartupLinux.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRXMLParser.h"

long kivGetErrorTablePath(char *out, size_t size) {
  if (out == nullptr || size == 0) return KIV_IO_ERROR;
  out[0] = '\0';
  char exe[KIV_IO_PATH_MAX];
  long code = kivExecutableName(exe, sizeof exe);
  if (code != 0) return KIV_IO_NOT_FOUND;
  char folder[KIV_IO_PATH_MAX];
  char name[KIV_IO_PATH_MAX];
  code = _KivIOPathSplitLast(exe, folder, name);
  if (code != KIV_IO_OK) return code;
  int n = std::snprintf(out, size, "%s/KivErr.xml", folder);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return KIV_IO_NAME_TOO_LONG;
  }
  return 0;
}

void kivErrorTableRead() {
  char path[2048];
  if (kivGetErrorTablePath(path, sizeof path) != 0) {
    kivLogLine(KIV_LOG_WARNING, "The error table's path cannot be built: no errors registered");
    return;
  }
  KivDOMDocument document;
  {
    KivErrorScope scope;
    KivFile file(KivFactory::getObjectStatic(kivClassFile, 0));
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0));
    KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
    if (file.getRealObj() != nullptr && real != nullptr) {
      file.setPath(KivString(path));
      // The table is the library's own file: its "dt" may name local classes.
      real->_setTrusted(1);
      document = parser.buildObjects(file);
      file.close();
    }
    if (!kivThreadErrorOK()) {
      KivThread &thread = KivProcess::getCurrThread();
      kivLogf(KIV_LOG_WARNING, "The error table %s could not be read", path);
      thread.logErrors();
      thread.clearErrors();
    }
  }
  if (document.getRealObj() == nullptr) return;
  KivDOMElement table = document.getDocumentElement();
  if (table.getRealObj() != nullptr) KivProcess::registerErrors(table);
}
