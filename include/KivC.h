/* The C interface: plain functions with undecorated names for callers that
   cannot use the classes (C99 and C++). They start and stop the library,
   read the calling thread's errors, and publish events as XML: the caller
   writes an XML request into a C event's input stream, publishes it and
   reads the XML response from its output stream.

   One request:
     KivInit (0, 0, "host.xml");                 once (or KivCSessionCreate)
     kivCEvent *e = KivCEventCreate ();
     KivCStreamWrite (KivCEventGetInputStream (e), request, 0, length);
     if (!KivCEventPublish (e))
       while (KivGetError (&id, message, sizeof message - 1, &fatal)) ...
     while ((n = KivCStreamRead (KivCEventGetOutputStream (e), buf, 0, size)) != -1) ...
     KivCEventFree (e);
     KivDestroy ();                              once per KivInit

   The request: the document element's first element child (the body)
   carries the event in its first three element children: the action element
   (whose first element child names the action), the event object and the
   parameters. The names of the document element and of the body are free.
   The response: <?xml version="1.0"?><Response>, the event's response when
   a handler set one, else the action element, the event object and (only
   with an event object) the parameters, then </Response>. A body that is
   missing, has no element children or is not well-formed XML publishes
   nothing, leaves the output empty and pushes "RPCRequestBadBody" (with the
   parse error's "String", "Code", "Line", "Column" and "Byte" when the text
   was not well-formed).

   Every function works on the calling thread, and errors are per thread:
   read them with KivGetError on the thread that published. Each publish
   judges only the errors pushed during it: errors already on the stack stay
   below the new ones and do not make it fail. A C event must not be used by
   two threads at once.

   Pointers are checked against the live C events: a null, freed or foreign
   event or stream pointer answers null, 0 or -1 and changes nothing (a
   second KivCEventFree of one event does nothing). KivCEventCreate answers
   null before KivInit (or after the last KivDestroy) and when memory runs
   out. A negative offset or count, or one whose sum passes 2^31 - 1, writes
   nothing and reads -1. */
#ifndef KIV_KIVC_H
#define KIV_KIVC_H

#include <KivAPI.h>

#ifdef __cplusplus
class KivIOStream;
extern "C" {
#else
/* Opaque in C: a stream of a C event, valid while the event lives. */
typedef struct KivIOStream KivIOStream;
#endif

/* A C event: a request stream and a response stream. */
typedef struct kivCEvent kivCEvent;

/* Starts the library (one use of it): the configuration file name may be
   null (the library then searches for one). The configuration's "Logger"
   words, when present, decide the logger mode, else loggerMode does (0
   stands for 130: console off, no message boxes). The first argument is
   ignored. */
KIV_API void KivInit(long ignored, long loggerMode, char *configurationFile);
/* Ends one use of the library; the last one shuts it down. */
KIV_API void KivDestroy(void);
/* Stores the version, 1 and 0; a null pointer is skipped. */
KIV_API void KivVersion(long *major, long *minor);

/* Takes the calling thread's newest error off its stack: 0 when there is
   none (nothing is written), else 1 with the error's ID (its tag number),
   its message and whether its level is "Fatal". message must hold length + 1
   bytes: at most length bytes of UTF-8 text (never a cut character) and a
   NUL are written; a negative length writes the NUL only. The message is
   the error's own "Message" when it carries one, else the registered
   message of its name (else the name) followed by the error's details as
   " (Name=value, ...)". Any null pointer is skipped. Call it until it
   answers 0 to drain the stack. */
KIV_API int KivGetError(long *id, char *message, long length, int *fatal);

/* KivInit (0, loggerMode, null); answers 1, which identifies nothing. */
KIV_API long KivCSessionCreate(long loggerMode);
/* KivDestroy; the argument is ignored. */
KIV_API void KivCSessionFree(long ignored);

/* A new C event with two empty streams, or null (see above). */
KIV_API kivCEvent *KivCEventCreate(void);
/* Frees the event and its streams; null and stale pointers are ignored. */
KIV_API void KivCEventFree(kivCEvent *event);
/* The event's streams (null for a pointer that is not a live C event). */
KIV_API KivIOStream *KivCEventGetInputStream(kivCEvent *event);
KIV_API KivIOStream *KivCEventGetOutputStream(kivCEvent *event);
/* Writes count bytes from buffer + offset. The first write after the event
   was made or published empties the stream, so each request is written
   whole. */
KIV_API void KivCStreamWrite(KivIOStream *stream, signed char *buffer, long offset, long count);
/* Reads up to count bytes to buffer + offset: the number delivered, -1 at
   the end. */
KIV_API long KivCStreamRead(KivIOStream *stream, signed char *buffer, long offset, long count);
/* Has no effect: answers 1 when the calling thread has no error pending. */
KIV_API int KivCEventConfigure(kivCEvent *event, int ignored1, int ignored2, int ignored3);
/* Publishes the request written into the input stream (read from its first
   byte, so an event may be published again) on the calling thread, after
   emptying the output, and writes the response; answers 1 when no error was
   pushed during the call, else 0 (the response is still written when a
   handler pushed the error); 0 and nothing done once the library has
   stopped. */
KIV_API int KivCEventPublish(kivCEvent *event);

#ifdef __cplusplus
}
#endif

#endif
