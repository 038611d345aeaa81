// Object tokens: the token table's numbers for objects (core/KivRecordToken.h
// holds the table and the record tokens). An object keeps its token while it
// lives and forgets it in its destructor; resolving a token never revives an
// object whose last release is under way.
#ifndef KIV_CORE_KIVOBJECTTOKEN_H
#define KIV_CORE_KIVOBJECTTOKEN_H

#include <KivObject.h>

#include <cstdint>

// The token of the real object at the end of h's chain (made on first
// request, the same while the object lives); 0 for an empty handle or a
// full table.
KIV_INTERNAL uint32_t kivTokenOf(KivObject const &h);
// A handle on the object, or an empty handle for 0, unknown, stale or
// made-up tokens, record tokens and for an object whose last release is
// under way.
KIV_INTERNAL KivObject kivTokenObject(uint32_t token);

// From KivRObject's destructor.
KIV_INTERNAL void kivTokenForgetObject(KivRObject *object, uint32_t token);

#endif
