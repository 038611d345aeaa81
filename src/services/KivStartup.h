// The library's start-up and shut-down steps behind Kiv::init and
// Kiv::destroy: the registration table of the built-in classes, the error
// table and the processor affinity.
#ifndef KIV_SERVICES_KIVSTARTUP_H
#define KIV_SERVICES_KIVSTARTUP_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

// KivErrorScope: the error judgement of one call, which start-up's steps use.
#include "services/KivConfigurationServices.h"

// One row of the registration table: the class ID, the maker that
// registers the class's prototype with the factory (null: the class is not
// built into this library yet), and the position at which the last destroy
// unregisters it (0: left to the factory's own end).
typedef void (*KivBuiltinMaker)(long classID);
struct KivBuiltinRow {
  int row;
  long classID;
  char const *handleClass;
  KivBuiltinMaker make;
  int released;
};

// The rows in registration order; *count receives their number.
KIV_INTERNAL KivBuiltinRow const *kivBuiltinRows(size_t *count);

// The first invocation's registration: rows 1 to 13 (the document prototype
// becomes the factory's default document), the built-in tag tables, the
// pre-interned names ("GetList", "ActionId", "Init", "Execute", "Add",
// "Update", "Delete", "Purge"), rows 14 to 71, then the other built-in
// classes. The rows of classes not built are
// named in one log line, once per process.
KIV_INTERNAL void kivBuiltinClassesRegister();
// The real object of the document prototype that the last registration
// made the default document (null before any): an identity to compare,
// never to use.
KIV_INTERNAL void const *kivBuiltinDocumentPrototype();
// The last invocation's unregistration, in the order of the released
// positions.
KIV_INTERNAL void kivBuiltinClassesUnregister();

// The error table's path: the executable's folder and "KivErr.xml" into
// out (size bytes); 0, or a file family code when the executable's name
// can't be read or the path does not fit.
KIV_INTERNAL long kivGetErrorTablePath(char *out, size_t size);
// Reads the error table next to the executable (a trusted parse) and
// registers its errors. What goes wrong is logged; the errors this read
// pushed are cleared, older ones stay on the calling thread's stack.
KIV_INTERNAL void kivErrorTableRead();

// Applies the processor affinity mask (bits below the system's CPU set
// size; 0 does nothing) to every thread of the process; a refused mask is
// logged as a warning. Answers 0, or the system's error number.
KIV_INTERNAL int kivAffinityApply(uint64_t mask);

#endif
