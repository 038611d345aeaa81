/* khost's system calls: files, standard input, output and error. */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "khostIO.h"

/* Reads a request into one growing heap buffer, tests whether a file can be opened, and passes
   output to stdio. Both file functions open through one helper, which also turns directories away.
   Failures come back as a return value plus a short text in the caller's buffer, cut to fit and
   skipped when there is no buffer. A successful read hands the buffer to the caller, who must free
   it. */
static void reason(char *why, size_t whyLength, char const *text) {
  if (why == NULL || whyLength == 0) return;
  snprintf(why, whyLength, "%s", text);
}

/* Opens name for reading and checks that it is no directory; -1 with why
   on failure. */
static int openChecked(char const *name, char *why, size_t whyLength) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason(why, whyLength, strerror(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    /* The error text is taken before close, which may itself change errno. */
    reason(why, whyLength, strerror(errno));
    close(fd);
    return -1;
  }
  /* Opening a directory read-only succeeds on POSIX systems, so it has to be refused here. */
  if (S_ISDIR(st.st_mode)) {
    reason(why, whyLength, "is a directory");
    close(fd);
    return -1;
  }
  return fd;
}

int khostReadAll(char const *name, size_t limit, unsigned char **data, size_t *size, char *why,
                 size_t whyLength) {
  /* Descriptor 0 is standard input; it was not opened here, so each close below depends on name
     being non-null. */
  int fd = 0;
  if (name != NULL) {
    fd = openChecked(name, why, whyLength);
    if (fd < 0) return 1;
  }
  size_t capacity = 65536, used = 0;
  unsigned char *buffer = malloc(capacity);
  if (buffer == NULL) {
    reason(why, whyLength, strerror(ENOMEM));
    if (name != NULL) close(fd);
    return 1;
  }
  for (;;) {
    /* Room is made before reading, because a read of 0 bytes would return 0 and look like the end
       of the file. With a limit of 16 MiB, an input of exactly that size fills the buffer, which
       doubles to 32 MiB so that the next read can find the end. */
    if (used == capacity) {
      if (capacity > limit) break;
      size_t grown = capacity * 2;
      /* A separate pointer keeps the old buffer reachable, so it can be freed if realloc fails. */
      unsigned char *bigger = realloc(buffer, grown);
      if (bigger == NULL) {
        reason(why, whyLength, strerror(ENOMEM));
        free(buffer);
        if (name != NULL) close(fd);
        return 1;
      }
      buffer = bigger;
      capacity = grown;
    }
    ssize_t n = read(fd, buffer + used, capacity - used);
    /* A signal interrupted the read before any data arrived, so it is simply repeated. */
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason(why, whyLength, strerror(errno));
      free(buffer);
      if (name != NULL) close(fd);
      return 1;
    }
    if (n == 0) break;
    used += (size_t)n;
    if (used > limit) break;
  }
  if (name != NULL) close(fd);
  if (used > limit) {
    if (why != NULL && whyLength > 0) snprintf(why, whyLength, "larger than %zu bytes", limit);
    free(buffer);
    return 1;
  }
  *data = buffer;
  *size = used;
  return 0;
}

int khostCheckReadable(char const *name, char *why, size_t whyLength) {
  int fd = openChecked(name, why, whyLength);
  if (fd < 0) return 1;
  close(fd);
  return 0;
}

void khostFree(void *p) { free(p); }

int khostOut(void const *bytes, size_t count) {
  /* Success may only mean that the bytes are buffered; a later write error can first show up in
     khostFlushOut. */
  return fwrite(bytes, 1, count, stdout) == count ? 0 : 1;
}

int khostFlushOut(void) { return fflush(stdout) == 0 ? 0 : 1; }

void khostErr(char const *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}
