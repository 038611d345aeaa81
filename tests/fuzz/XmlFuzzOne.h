// One input through the XML readers, shared by the libFuzzer target
// (xml_parser_fuzz.cpp) and the bounded random run (parser_random_test.cpp).
//
// The first byte picks the parse: plain, setStandardDOM, or the filter
// "r.b"; the rest is the XML, read from a blob. A document that parses is
// written, and the writer's output must parse again without an error; the
// input also goes through kivSaxParse, which must accept what the parser
// accepted whole. Errors are cleared after each step.
#ifndef KIV_TEST_FUZZ_XML_FUZZ_ONE_H
#define KIV_TEST_FUZZ_XML_FUZZ_ONE_H

#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <KivXPointer.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "collections/KivROrderedSet.h"
#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "io/KivIOInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivSaxParse.h"
#include "xml/KivTagBuiltin.h"

// The library as start-up leaves it for the readers; log lines dropped.
inline void xmlFuzzStart() {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(), new KivROrderedSet());
  KivProcess::init();
  kivStreamClassesRegister();
  kivLogSetSink([](int, char const *, void *) {}, nullptr, nullptr);
}

inline void xmlFuzzStop() {
  kivLogSetSink(nullptr, nullptr, nullptr);
  KivProcess::notifyKivDestroy();
  KivProcess::destroy();
  KivFactory::unregisterClass(kivClassStringBufferIOStream);
  KivFactory::unregisterClass(kivClassBinary);
  KivFactory::unregisterClass(kivClassIOStream);
  KivFactory::unregisterClass(kivClassOrderedSet);
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
}

namespace xmlfuzz {

inline KivBinary blobOf(char const *bytes, size_t n) {
  KivBinary b(KivFactory::getObjectStatic(kivClassBinary, 0L));
  b.write(reinterpret_cast<signed char *>(const_cast<char *>(bytes)), 0, static_cast<long>(n));
  b.close();
  return b;
}

inline std::string drain(KivBinary &b) {
  std::string out;
  signed char chunk[4096];
  for (long n; (n = b.read(chunk, 0, sizeof chunk)) > 0;)
    out.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
  return out;
}

// Whether the calling thread's error stack held an error (then cleared).
inline bool hadError() {
  KivThread &t = KivProcess::getCurrThread();
  bool const error = t.errorOK() == 0;
  t.clearErrors();
  return error;
}

struct Source {
  char const *data;
  size_t size;
  size_t position;
};

inline long readSource(void *context, signed char *buffer, long offset, long count) {
  Source *s = static_cast<Source *>(context);
  size_t const left = s->size - s->position;
  if (left == 0) return -1;
  size_t const n = left < static_cast<size_t>(count) ? left : static_cast<size_t>(count);
  for (size_t i = 0; i < n; ++i)
    buffer[offset + i] = static_cast<signed char>(s->data[s->position + i]);
  s->position += n;
  return static_cast<long>(n);
}

}  // namespace xmlfuzz

// "" when every property held, else what broke; *parsed (when given) tells
// whether the parser accepted the input.
inline std::string xmlFuzzOne(uint8_t const *data, size_t size, bool *parsed = nullptr) {
  using namespace xmlfuzz;
  if (size == 0) return "";
  int const mode = data[0] % 3;
  char const *xml = reinterpret_cast<char const *>(data + 1);
  size_t const n = size - 1;
  hadError();

  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  if (mode == 1) parser.setStandardDOM();
  KivBinary in = blobOf(xml, n);
  KivDOMDocument doc =
      mode == 2 ? parser.buildObjects(in, KivXPointer(KivString("r.b"))) : parser.buildObjects(in);
  bool const failed = hadError();
  if (parsed != nullptr) *parsed = !failed;
  if (failed != (doc.getRealObj() == nullptr)) return "result and error stack disagree";
  if (!failed) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
    writer.serializeAsXML(doc, out);
    out.close();
    hadError();
    std::string const written = drain(out);
    KivXMLParser again(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    if (mode == 1) again.setStandardDOM();
    KivBinary back = blobOf(written.data(), written.size());
    KivDOMDocument reread = again.buildObjects(back);
    if (hadError() || reread.getRealObj() == nullptr)
      return "the writer's output does not parse: " + written;
  }
  Source source{xml, n, 0};
  int const sax = kivSaxParse(&source, readSource, nullptr, nullptr, nullptr);
  if (!failed && mode != 2 && sax != 1) return "the SAX reader refused what the parser accepted";
  return "";
}

#endif
