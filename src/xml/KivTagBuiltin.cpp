// The dictionary's classes at start-up: their prototypes, and the built-in
// tables loaded into the process dictionary.
#include "xml/KivTagBuiltin.h"

#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>

#include "xml/KivRTagEntry.h"
#include "xml/KivRTagManager.h"
#include "xml/KivRTagNameSpace.h"
#include "xml/KivTagTables.h"

void kivTagClassesRegister() {
  KivFactory::registerInternalClass(new KivTagEntry(), new KivRTagEntry());
  KivFactory::registerInternalClass(new KivTagNameSpace(), new KivRTagNameSpace());
  KivFactory::registerInternalClass(new KivTagManager(), new KivRTagManager());
}

int kivTagTablesLoad() {
  int loaded = 0;
  for (KivBuiltinTagTable const &t : gKivBuiltinTagTables)
    loaded += KivProcess::loadTagTable(t.first, t.last, t.count, t.names);
  return loaded;
}
