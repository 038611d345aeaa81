// The process thread table: 4,057 entries, each holding a thread key, the
// thread's object (a heap handle that the threads layer makes and frees; an
// opaque pointer here, below the object model), nine data words and their
// destroy functions.
//
// The home entry of key k is entry k modulo 4,057; a key lies in its home
// entry or in a following one (with one wrap). Additions and removals hold
// process lock 18. A thread finds its own entry through a per-thread cache
// of index and table generation, which additions and removals set and clear
// under that lock: a thread whose home entry holds it is found with one
// comparison, and an index never outlives its table.
//
// Freeing an entry clears its key and its object; its data words keep their
// values for the entry's next thread, but when a thread exits, the words that
// have a destroy function are destroyed and cleared first (KivGlobalThreadExit).
//
// The table exists from kivThreadTableCreate (the first KivProcess::init)
// to kivThreadTableFree (the last KivProcess::destroy); slot 25 points at it.
// Without it no thread has an entry and data words read 0.
#ifndef KIV_CORE_KIVTHREADTABLE_H
#define KIV_CORE_KIVTHREADTABLE_H

#include <KivAPI.h>

#include <cstdint>

#define KIV_THREAD_TABLE_SIZE 4057

// Makes the table (nothing when it exists); 0, or 1 when memory ran out.
KIV_INTERNAL int kivThreadTableCreate();
// Empties every entry and frees the table.
KIV_INTERNAL void kivThreadTableFree();

// The calling thread's object, or null when it has no entry.
KIV_INTERNAL void *kivThreadTableFind();
// The same, adopting the thread first when it has no entry: when the table
// is full, the first entry (after the home entry, with one wrap) whose
// thread object has no native block is freed for it. Null without a table,
// without room, or while the thread is being adopted.
KIV_INTERNAL void *kivThreadTableCurrent();

// Enters thread (a heap handle, which the table owns from here on) under
// key: its home entry, or the first free one after it. An entry that holds
// the key already takes the new object. A full table leaves it out (logged
// once) and frees it. Answers 1, or 0 without a table.
KIV_INTERNAL int kivThreadTableAdd(uint64_t key, void *thread);
// Frees the entry that holds key; nothing when there is none.
KIV_INTERNAL void kivThreadTableRemove(uint64_t key);

// Defined by the threads layer: makes a thread object for the calling
// thread and binds it (which enters it through kivThreadTableAdd); whether
// a table's thread object has a native thread block; and freeing one.
KIV_INTERNAL void kivThreadAdoptCurrent();
KIV_INTERNAL bool kivThreadHasNativeBlock(void const *thread);
KIV_INTERNAL void kivThreadObjectFree(void *thread);

#endif
