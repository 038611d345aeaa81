// The process-wide token table: 32-bit numbers that stand for objects and
// records wherever an address would otherwise travel as an integer (inside
// elements, events or channel messages). A token is never 0; resolving a
// stale, unknown, made-up or wrong-kind token gives nothing. Tokens mix a
// slot and a generation with a per-process random key, so a dropped token
// does not come back soon and a guessed one hits only by chance.
//
// The table holds no references. An object keeps its token while it lives
// and removes it in its destructor. The table lives for the process; the
// last KivGlobalsDestroy empties it (kivTokenTableClear).
#ifndef KIV_CORE_KIVTOKEN_H
#define KIV_CORE_KIVTOKEN_H

#include <KivObject.h>

#include <cstdint>

// The token of the real object at the end of h's chain (made on first
// request, the same while the object lives); 0 for an empty handle or a
// full table.
KIV_INTERNAL uint32_t KivTokenOf(KivObject const &h);
// A handle on the object, or an empty handle for 0, unknown, stale or
// made-up tokens and for an object whose last release is under way.
KIV_INTERNAL KivObject KivTokenObject(uint32_t token);

// Records and module handles: kind is the caller's own number, not 0 (kind
// 0 names objects, which only KivTokenOf registers). Put answers 0 for a
// null record, kind 0 or a full table. Get answers null unless the token is
// live and of that kind. Drop forgets a record token (object tokens go with
// their objects).
KIV_INTERNAL uint32_t KivTokenPut(void *record, uint32_t kind);
KIV_INTERNAL void *KivTokenGet(uint32_t token, uint32_t kind);
KIV_INTERNAL void KivTokenDrop(uint32_t token);

// Empties the table: every token issued so far stops resolving.
KIV_INTERNAL void kivTokenTableClear();

// From KivRObject's destructor.
KIV_INTERNAL void kivTokenForgetObject(KivRObject *object, uint32_t token);

#endif
