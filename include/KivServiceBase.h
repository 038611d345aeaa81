/* KivServiceBase: the record that a service library keeps per service ID
   in the process, to tell its first initialisation from later ones and its
   last release from earlier ones. For C and C++ callers.

   A service library's initialise function asks KivServiceBase_ServiceInit:
   on 1 it does its one-time set-up and sets the record's initialised field;
   in every case it increments the reference count. Its destroy function
   calls KivServiceBase_ServiceDestroy: on 1 (the count reached 0) it tears
   its state down and calls KivServiceBase_ServiceFinalCleanUp. The library
   only reads, decrements and frees the record; the increments and the
   initialised flag are the service library's.

   KivServiceBase_getUserData answers the record of a service ID, making a
   zeroed one when there is none; it answers null for service ID 0 (no key),
   when memory runs out, and when the process table is full (101 keys).
   KivServiceBase_ServiceInit answers 1 when no record can be had, or when
   the record is {0, 0}; else 0. KivServiceBase_ServiceDestroy answers 0
   without a record; else it decrements a count above 0 and answers 1 when
   the count is now 0. KivServiceBase_ServiceFinalCleanUp frees the record
   (making one first when there is none), so the next getUserData answers a
   new zeroed record.

   The functions take no lock of their own: the process table locks each
   get and set, but a read-modify-write of a record's fields is not atomic.
   A service library calls them from its initialise and destroy functions,
   which run on the thread that loads or unloads the service. Records still
   stored when the library stops are freed by its last stop. */
#ifndef KIV_KIVSERVICEBASE_H
#define KIV_KIVSERVICEBASE_H

#include <KivAPI.h>
#include <stdint.h>

typedef struct KivServiceBase_UserData {
  int32_t initialised; /* nonzero once the one-time set-up is done */
  int32_t refCount;    /* how often the service library counts itself started */
} KivServiceBase_UserData;

#ifdef __cplusplus
static_assert(sizeof(KivServiceBase_UserData) == 8, "two 32-bit fields");
extern "C" {
#else
_Static_assert(sizeof(KivServiceBase_UserData) == 8, "two 32-bit fields");
#endif

KIV_API KivServiceBase_UserData *KivServiceBase_getUserData(long serviceID);
KIV_API int KivServiceBase_ServiceInit(long serviceID);
KIV_API int KivServiceBase_ServiceDestroy(long serviceID);
KIV_API void KivServiceBase_ServiceFinalCleanUp(long serviceID);

#ifdef __cplusplus
}
#endif

#endif
