// The process-wide token table: 32-bit numbers that stand for records (and,
// through core/KivObjectToken.h, objects) wherever an address would
// otherwise travel as an integer (inside elements, events or channel
// messages). A token is never 0; resolving a stale, unknown, made-up or
// wrong-kind token gives nothing. Tokens mix a slot and a generation with a
// per-process random key, so a dropped token does not come back soon and a
// guessed one hits only by chance.
//
// The table holds no references. It lives for the process; the last
// KivGlobalsDestroy empties it (kivTokenTableClear).
#ifndef KIV_CORE_KIVRECORDTOKEN_H
#define KIV_CORE_KIVRECORDTOKEN_H

#include <KivAPI.h>

#include <atomic>
#include <cstdint>

// Records and module handles: kind is the caller's own number, not 0 (kind
// 0 names owned tokens, below). Put answers 0 for a null record, kind 0 or a
// full table. Get answers null unless the token is live and of that kind.
// Drop forgets a record token (owned tokens go with their owners).
KIV_INTERNAL uint32_t kivTokenPut(void *record, uint32_t kind);
KIV_INTERNAL void *kivTokenGet(uint32_t token, uint32_t kind);
KIV_INTERNAL void kivTokenDrop(uint32_t token);

// Empties the table: every token issued so far stops resolving.
KIV_INTERNAL void kivTokenTableClear();

// Owned tokens (kind 0): a record that keeps its own token in `field` and
// forgets it when it goes (the object tokens of core/KivObjectToken.h).
// PutOwned answers the token in field while it still names owner, else
// issues one and stores it there (0 for a full table). GetOwned answers the
// owner of a live owned token when take(owner) agrees, under the table's
// lock, so the owner cannot forget its token meanwhile; null otherwise.
// DropOwned forgets token when it names owner.
KIV_INTERNAL uint32_t kivTokenPutOwned(void *owner, std::atomic<uint32_t> &field);
KIV_INTERNAL void *kivTokenGetOwned(uint32_t token, bool (*take)(void *owner));
KIV_INTERNAL void kivTokenDropOwned(void *owner, uint32_t token);

#endif
