/* What khost needs of the system: reading a request or checking a
   configuration file, and writing to standard output and standard error.
   Portable types only; the calls live in khostPosix.c. */
#ifndef KIV_KHOST_KHOSTIO_H
#define KIV_KHOST_KHOSTIO_H

#include <stdarg.h>
#include <stddef.h>

/* Reads the whole file name (standard input for null) into a new buffer of
   *size bytes (free it with khostFree). Answers 0, or 1 with why holding a
   short reason (at most whyLength - 1 bytes and a NUL): the system's error
   text, "is a directory", or "larger than LIMIT bytes" for more than limit
   bytes. */
int khostReadAll(char const *name, size_t limit, unsigned char **data, size_t *size, char *why,
                 size_t whyLength);
/* 0 when name can be opened for reading and is no directory, else 1 with
   why as above. */
int khostCheckReadable(char const *name, char *why, size_t whyLength);
void khostFree(void *p);
/* Bytes to standard output; 0, or 1 when the write failed. */
int khostOut(void const *bytes, size_t count);
int khostFlushOut(void);
/* A formatted line part to standard error. */
void khostErr(char const *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
