// The built-in tag tables: the names that seed the tag dictionary at start-up.
//
// Entry i of a table names the number first + i; a null entry reserves its
// number without a name. The numbers after a table's entries up to its last
// belong to its block and have no name. The tables are listed in the order in
// which start-up loads them. The data is generated from src/xml/tags/ by
// tools/generators/tagtables.py.
#ifndef KIV_XML_KIVTAGTABLES_H
#define KIV_XML_KIVTAGTABLES_H

#include <KivAPI.h>

#include <cstdint>

struct KivBuiltinTagTable {
  int32_t first;
  int32_t last;
  int32_t count;
  char const *const *names;  // count entries, NUL-terminated 8-bit names or null
};

constexpr int kivBuiltinTagTableCount = 8;

KIV_INTERNAL extern KivBuiltinTagTable const gKivBuiltinTagTables[kivBuiltinTagTableCount];

#endif
