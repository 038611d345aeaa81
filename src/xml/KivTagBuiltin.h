// The tag dictionary at start-up: its classes' prototypes and the built-in
// tables.
#ifndef KIV_XML_KIVTAGBUILTIN_H
#define KIV_XML_KIVTAGBUILTIN_H

#include <KivAPI.h>

// Registers the prototypes of the dictionary's three classes with the
// factory.
KIV_INTERNAL void kivTagClassesRegister();
// Loads the built-in tables, in order, into the process dictionary; answers
// the number of tables loaded (all of them: 8). Start-up calls it before any
// name is interned.
KIV_INTERNAL int kivTagTablesLoad();

#endif
