/* khost: starts the kiv library with a configuration, publishes each
   request file through the C interface and prints each response.

     khost [-c FILE.xml] [-l] [REQUEST.xml | - ...]

   -c names the configuration file (a readable ".xml" file; without it the
   library searches for one), -l turns the library's console log on (logger
   mode 4). Requests are read whole (at most 16 MiB); "-", or no request at
   all, reads standard input. Each response goes to standard output followed
   by a line feed; a request that fails prints its errors to standard error
   as "khost: FILE: error ID: MESSAGE" (" (fatal)" added for a fatal one).

   Exit status: 0 when every request succeeded, 1 when one failed, 2 for a
   usage error or when start-up left errors (they are printed). */
#include <KivC.h>
#include <stddef.h>

#include "khostIO.h"

enum { kRequestLimit = 16 * 1024 * 1024, kMessageSize = 4096, kReadChunk = 65536 };

static char const kUsage[] = "usage: khost [-c FILE.xml] [-l] [REQUEST.xml | - ...]";

static int same(char const *a, char const *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

static size_t textLength(char const *s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

static int endsWith(char const *s, char const *suffix) {
  size_t n = textLength(s), m = textLength(suffix);
  return n >= m && same(s + n - m, suffix);
}

/* Prints every error left on this thread's stack, each on one line after
   the prefix "khost: WHERE: "; answers how many there were. */
static int drainErrors(char const *where) {
  static char message[kMessageSize];
  long id = 0;
  int fatal = 0, count = 0;
  while (KivGetError(&id, message, kMessageSize - 1, &fatal)) {
    khostErr("khost: %s: error %ld: %s%s\n", where, id, message, fatal ? " (fatal)" : "");
    ++count;
  }
  return count;
}

/* Copies the event's response to standard output, with a line feed when
   there was one; 0, or 1 when writing failed. */
static int printResponse(kivCEvent *event) {
  static signed char chunk[kReadChunk];
  KivIOStream *out = KivCEventGetOutputStream(event);
  long n;
  int any = 0, failed = 0;
  while ((n = KivCStreamRead(out, chunk, 0, kReadChunk)) > 0) {
    any = 1;
    failed |= khostOut(chunk, (size_t)n);
  }
  if (any) failed |= khostOut("\n", 1);
  failed |= khostFlushOut();
  return failed;
}

/* Publishes one request; answers 0 on success, else 1. */
static int runRequest(char const *file) {
  char const *where = file != NULL ? file : "(standard input)";
  char why[256];
  unsigned char *data = NULL;
  size_t size = 0;
  if (khostReadAll(file, kRequestLimit, &data, &size, why, sizeof why) != 0) {
    khostErr("khost: %s: %s\n", where, why);
    return 1;
  }
  if (size == 0) {
    khostErr("khost: %s: the request is empty\n", where);
    khostFree(data);
    return 1;
  }
  kivCEvent *event = KivCEventCreate();
  if (event == NULL) {
    khostErr("khost: %s: no event could be made\n", where);
    khostFree(data);
    return 1;
  }
  KivCStreamWrite(KivCEventGetInputStream(event), (signed char *)data, 0, (long)size);
  khostFree(data);
  int ok = KivCEventPublish(event);
  int failed = printResponse(event);
  if (failed) khostErr("khost: %s: the response could not be written\n", where);
  if (!ok && drainErrors(where) == 0) khostErr("khost: %s: the request failed\n", where);
  KivCEventFree(event);
  return ok && !failed ? 0 : 1;
}

int main(int argc, char **argv) {
  char *configuration = NULL;
  long loggerMode = 0;
  int first = 1;
  for (; first < argc; ++first) {
    char const *a = argv[first];
    if (same(a, "--")) {
      ++first;
      break;
    }
    if (a[0] != '-' || same(a, "-")) break;
    if (same(a, "-l")) {
      loggerMode = 4;
    } else if (same(a, "-c")) {
      if (first + 1 >= argc) {
        khostErr("khost: -c needs a file name (%s)\n", kUsage);
        return 2;
      }
      configuration = argv[++first];
      char why[256];
      if (!endsWith(configuration, ".xml")) {
        khostErr("khost: %s: the configuration must be an .xml file\n", configuration);
        return 2;
      }
      if (khostCheckReadable(configuration, why, sizeof why) != 0) {
        khostErr("khost: %s: %s\n", configuration, why);
        return 2;
      }
    } else {
      khostErr("khost: unknown option %s (%s)\n", a, kUsage);
      return 2;
    }
  }

  KivInit(0, loggerMode, configuration);
  if (drainErrors(configuration != NULL ? configuration : "start-up") > 0) {
    KivDestroy();
    return 2;
  }
  int status = 0;
  if (first >= argc) {
    status |= runRequest(NULL);
  } else {
    for (int i = first; i < argc; ++i) status |= runRequest(same(argv[i], "-") ? NULL : argv[i]);
  }
  KivDestroy();
  return status;
}
