// libFuzzer target of the C interface (the `fuzz` preset builds it): each
// input is a request published through a C event to the sample
// configuration's echo service, the library started once. A response must
// be <?xml version="1.0"?><Response>...</Response> and parse with Expat; a
// publish that writes none must have failed; every error is drained, its
// message NUL-terminated within length + 1 bytes. A broken property stops
// the run.
#include <KivC.h>
#include <KivLogger.h>
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(char const *what, std::string const &detail) {
  std::fprintf(stderr, "capi_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

void drainErrors() {
  // Lengths of several sizes, the smallest ones cutting most messages.
  static long const lengths[] = {0, 1, 7, 64, 1000};
  char buf[1100];
  for (int i = 0;; ++i) {
    long const length = lengths[i % 5];
    std::memset(buf, 0x5A, sizeof buf);
    long id = 0;
    int fatal = -1;
    if (KivGetError(&id, buf, length, &fatal) == 0) break;
    if (std::memchr(buf, '\0', static_cast<size_t>(length) + 1) == nullptr)
      fail("message without a NUL within length + 1", std::to_string(length));
    for (size_t k = static_cast<size_t>(length) + 1; k < sizeof buf; ++k)
      if (buf[k] != 0x5A) fail("message written past length + 1", std::to_string(length));
    if (fatal != 0 && fatal != 1) fail("fatal flag", std::to_string(fatal));
    if (i > 10000) fail("error stack does not drain", "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  KivLogger::setLevel(-1);
  std::string config = KIV_SOURCE_DIR "/examples/khost.xml";
  KivInit(0, 0, &config[0]);
  drainErrors();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  kivCEvent *e = KivCEventCreate();
  if (e == nullptr) fail("no event", "");
  KivCStreamWrite(KivCEventGetInputStream(e),
                  reinterpret_cast<signed char *>(const_cast<uint8_t *>(data)), 0,
                  static_cast<long>(size));
  int const ok = KivCEventPublish(e);
  std::string out;
  signed char chunk[4096];
  long n;
  while ((n = KivCStreamRead(KivCEventGetOutputStream(e), chunk, 0, sizeof chunk)) > 0)
    out.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
  if (n != -1) fail("read did not end with -1", std::to_string(n));
  KivCEventFree(e);
  if (out.empty()) {
    if (ok) fail("no response from a publish that succeeded", "");
  } else {
    static char const head[] = "<?xml version=\"1.0\"?><Response>";
    static char const tail[] = "</Response>";
    if (out.compare(0, sizeof head - 1, head) != 0) fail("response head", out.substr(0, 80));
    if (out.size() < sizeof head - 1 + sizeof tail - 1 ||
        out.compare(out.size() - (sizeof tail - 1), sizeof tail - 1, tail) != 0)
      fail("response tail", out.substr(out.size() > 80 ? out.size() - 80 : 0));
    XML_Parser p = XML_ParserCreate(nullptr);
    if (XML_Parse(p, out.data(), static_cast<int>(out.size()), 1) != XML_STATUS_OK) {
      std::string why = XML_ErrorString(XML_GetErrorCode(p));
      XML_ParserFree(p);
      fail("response is not well-formed", why + ": " + out.substr(0, 200));
    }
    XML_ParserFree(p);
  }
  drainErrors();
  return 0;
}
