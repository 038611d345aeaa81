/* The C interface from a C99 program, as a C host sees it:
     capi_check CONFIGURATION.xml
   The error table lies beside the program; KIV_BAD_BODY_MESSAGE is the
   table's message of "RPCRequestBadBody". Prints each failed check and
   exits 1 when there was one. */
#include <KivC.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

static void put(kivCEvent *e, char const *text) {
  KivCStreamWrite(KivCEventGetInputStream(e), (signed char *)text, 0, (long)strlen(text));
}

/* The output read to -1 into buf (size bytes, NUL-terminated). */
static void get(kivCEvent *e, char *buf, long size) {
  long used = 0, n;
  while (used < size - 1 &&
         (n = KivCStreamRead(KivCEventGetOutputStream(e), (signed char *)buf, used,
                             size - 1 - used < 5 ? size - 1 - used : 5)) > 0)
    used += n;
  buf[used] = '\0';
}

int main(int argc, char **argv) {
  char out[4096], message[256];
  long id = 0, major = 0, minor = 0;
  int fatal = 0;
  size_t const badLength = strlen(KIV_BAD_BODY_MESSAGE);
  if (argc != 2) {
    fprintf(stderr, "usage: capi_check CONFIGURATION.xml\n");
    return 2;
  }
  CHECK(KivCEventCreate() == NULL);
  KivInit(0, 0, argv[1]);
  CHECK(KivGetError(&id, message, 255, &fatal) == 0);
  KivVersion(&major, &minor);
  CHECK(major == 1 && minor == 0);

  kivCEvent *e = KivCEventCreate();
  CHECK(e != NULL);

  /* An event without subscriber: exactly its action, then -1. */
  put(e, "<R><B><Action><Ping/></Action></B></R>");
  CHECK(KivCEventPublish(e) == 1);
  get(e, out, sizeof out);
  CHECK(strcmp(out, "<?xml version=\"1.0\"?><Response><Action><Ping/></Action></Response>") == 0);
  CHECK(KivCStreamRead(KivCEventGetOutputStream(e), (signed char *)out, 0, 10) == -1);

  /* The echo service, twice: one response. */
  put(e, "<R><B><Action><Echo/></Action><Text>hi</Text></B></R>");
  CHECK(KivCEventPublish(e) == 1);
  CHECK(KivCEventPublish(e) == 1);
  get(e, out, sizeof out);
  CHECK(strcmp(out, "<?xml version=\"1.0\"?><Response><Echo><Text>hi</Text></Echo></Response>") ==
        0);

  /* No body: the table's message, then the stack is empty. */
  put(e, "<R/>");
  CHECK(KivCEventPublish(e) == 0);
  CHECK(KivCStreamRead(KivCEventGetOutputStream(e), (signed char *)out, 0, 10) == -1);
  memset(message, 'x', sizeof message);
  CHECK(KivGetError(&id, message, 255, &fatal) == 1);
  CHECK(strcmp(message, KIV_BAD_BODY_MESSAGE) == 0);
  CHECK(id != 0 && fatal == 0);
  CHECK(KivGetError(&id, message, 255, &fatal) == 0);

  /* The length counts the message bytes; a NUL follows, nothing more. */
  put(e, "<R/>");
  CHECK(KivCEventPublish(e) == 0);
  memset(message, 'x', sizeof message);
  CHECK(KivGetError(&id, message, 4, &fatal) == 1);
  CHECK(memcmp(message, KIV_BAD_BODY_MESSAGE, 4) == 0 && message[4] == '\0' && message[5] == 'x');
  CHECK(KivCEventPublish(e) == 0);
  memset(message, 'x', sizeof message);
  CHECK(KivGetError(&id, message, (long)badLength + 10, &fatal) == 1);
  CHECK(strlen(message) == badLength && message[badLength + 1] == 'x');
  CHECK(KivCEventPublish(e) == 0);
  memset(message, 'x', sizeof message);
  CHECK(KivGetError(&id, message, -1, &fatal) == 1);
  CHECK(message[0] == '\0' && message[1] == 'x');

  /* Not well-formed after a good request: 0, nothing to read, the position
     in the message. */
  put(e, "<R><B><Action><Ping/></Action></B></R>");
  CHECK(KivCEventPublish(e) == 1);
  put(e, "<R><B><Action><Ping/></Action></B>");
  CHECK(KivCEventPublish(e) == 0);
  CHECK(KivCStreamRead(KivCEventGetOutputStream(e), (signed char *)out, 0, 10) == -1);
  CHECK(KivGetError(&id, message, 255, &fatal) == 1);
  CHECK(strstr(message, "Line=") != NULL);
  CHECK(KivGetError(&id, message, 255, &fatal) == 0);

  /* Freeing: null, twice, and a freed event's stream. */
  KivIOStream *stale = KivCEventGetOutputStream(e);
  KivCEventFree(NULL);
  KivCEventFree(e);
  KivCEventFree(e);
  CHECK(KivCStreamRead(stale, (signed char *)out, 0, 10) == -1);
  CHECK(KivCEventConfigure(e, 0, 0, 0) == 1);

  KivDestroy();
  CHECK(KivCEventCreate() == NULL);
  if (failures == 0) printf("capi_check: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
