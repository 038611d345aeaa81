// Parsing and writing XML: four generated documents of about 4 MB each
// (deep, wide, attribute-heavy, text-heavy), the same in every contender.
//
// Parse: buildObjects from a KivBinary into the library's tree, beside a raw
// Expat pass set up as the parser sets it up (separator 0x01, triplets,
// pieces of 32,767 bytes) with handlers that return at once, the limit of
// any tree built on Expat, and POCO's DOMParser::parseMemory into its DOM.
// Each reports bytes per second of input.
//
// Write: the library's tree (built untimed from pugixml's parse of the
// document) written by KivDOMWriter into a KivBinary, beside pugixml's save
// (format_raw) of the same document into a std::string. Each reports bytes
// per second of output.
#include <KivBinary.h>
#include <KivDOMCDATASection.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivXMLParser.h>
#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <pugixml.hpp>
#include <random>
#include <string>

#include "io/KivIOInternals.h"
#include "support/ElementBench.h"
#include "xml/KivDOMInternals.h"

namespace {

// The generators test the size before adding a whole block or element, so a document ends a little
// above 4,194,304 bytes.
constexpr size_t kTarget = 4 << 20;  // bytes per document, about

// The seeded generator of the four documents.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string deep() {
    std::string out = "<root>";
    while (out.size() < kTarget) {
      int const depth = 200;
      // Each round nests 200 elements around one word and closes them all, so rounds are siblings
      // under root and the depth never exceeds 201. The names cycle from n0 to n6, and the closing
      // loop runs backwards to match: the innermost, i = 199, is n3.
      for (int i = 0; i < depth; ++i)
        out += "<n" + std::to_string(i % 7) + " d=\"" + std::to_string(i) + "\">";
      out += word();
      for (int i = depth - 1; i >= 0; --i) out += "</n" + std::to_string(i % 7) + ">";
    }
    return out + "</root>";
  }

  std::string wide() {
    std::string out = "<root>";
    for (int i = 0; out.size() < kTarget; ++i)
      out += "<item id=\"" + std::to_string(i) + "\">" + word() + "</item>";
    return out + "</root>";
  }

  std::string attributes() {
    std::string out = "<root xmlns:p=\"urn:example:p\">";
    while (out.size() < kTarget) {
      out += "<p:e";
      // From 8 to 16 attributes. The index in the name keeps names unique within an element, as
      // XML requires, and every third has the prefix declared on root: p:a0, a1, a2, p:a3.
      int const n = 8 + static_cast<int>(rng_() % 9);
      for (int i = 0; i < n; ++i)
        out += (i % 3 == 0 ? " p:a" : " a") + std::to_string(i) + "=\"" + word() + "\"";
      out += "/>";
    }
    return out + "</root>";
  }

  std::string text() {
    std::string out = "<root>";
    while (out.size() < kTarget) {
      out += "<t>";
      std::string run;
      // About one word in five is followed by references, which the parsers must decode; the CDATA
      // section holds a bare '<' and '&', which ordinary text may not contain.
      while (run.size() < 1100)
        run += word() + (rng_() % 5 == 0 ? " &amp; &lt;x&gt; &#233; " : " ");
      out += run + "<![CDATA[" + word() + " <raw> & ]]>" + "</t>";
    }
    return out + "</root>";
  }

 private:
  std::string word() {
    static char const letters[] = "abcdefghijklmnopqrstuvwxyz";
    std::string w(3 + rng_() % 8, 'a');
    for (char &c : w) c = letters[rng_() % 26];
    return w;
  }
  std::mt19937 rng_;
};

std::string documentText(int which) {
  // A new generator for each call, seeded by the document's number, gives every contender the same
  // bytes.
  Generator g(1234 + which);
  switch (which) {
    case 0:
      return g.deep();
    case 1:
      return g.wide();
    case 2:
      return g.attributes();
    default:
      return g.text();
  }
}

// The order must match the cases of documentText, as state.range(0) selects from both.
char const *const kNames[] = {"deep", "wide", "attributes", "text"};

// The library's tree of a pugixml node's children, appended to parent.
void copyChildren(KivDOMDocument &doc, KivDOMNode parent, pugi::xml_node from) {
  // Copies the children of from, not from itself, and recurses once per level, about 200 deep for
  // the deep document. Other node types, such as comments, are dropped; the generated documents
  // have none.
  for (pugi::xml_node n = from.first_child(); n; n = n.next_sibling()) {
    switch (n.type()) {
      case pugi::node_element: {
        KivDOMElement e = doc.createElement(KivString(n.name()));
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          e.setAttribute(KivString(a.name()), KivString(a.value()));
        copyChildren(doc, e, n);
        parent.appendChild(e);
        break;
      }
      case pugi::node_pcdata:
        // pugixml has already decoded the references, so the tree holds plain characters and the
        // writer has to escape '<' and '&' again.
        parent.appendChild(doc.createTextNode(KivString(n.value())));
        break;
      case pugi::node_cdata:
        parent.appendChild(doc.createCDATASection(KivString(n.value())));
        break;
      default:
        break;
    }
  }
}

void BM_WriteKiv(benchmark::State &state) {
  std::string const text = documentText(static_cast<int>(state.range(0)));
  pugi::xml_document source;
  source.load_buffer(text.data(), text.size());
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  copyChildren(doc, doc, source);
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  size_t bytes = 0;
  for (auto _ : state) {
    KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
    if (writer.serializeAsXML(doc, out) != 1) state.SkipWithError("write failed");
    bytes = static_cast<size_t>(out.length());
    benchmark::DoNotOptimize(bytes);
  }
  // Every iteration writes the same tree, so the last size stands for all of them.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}

struct StringWriter : pugi::xml_writer {
  void write(void const *data, size_t size) override {
    out.append(static_cast<char const *>(data), size);
  }
  std::string out;
};

void BM_WritePugixml(benchmark::State &state) {
  std::string const text = documentText(static_cast<int>(state.range(0)));
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  size_t bytes = 0;
  for (auto _ : state) {
    StringWriter w;
    doc.save(w, "", pugi::format_raw);
    bytes = w.out.size();
    benchmark::DoNotOptimize(w.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}

KivBinary blobOf(std::string const &text) {
  KivBinary blob(KivFactory::getObjectStatic(kivClassBinary, 0L));
  blob.write(reinterpret_cast<signed char *>(const_cast<char *>(text.data())), 0,
             static_cast<long>(text.size()));
  blob.close();
  return blob;
}

void BM_ParseKiv(benchmark::State &state) {
  std::string const text = documentText(static_cast<int>(state.range(0)));
  KivBinary in = blobOf(text);
  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  for (auto _ : state) {
    // The previous iteration has read the blob, so without this the next parse would not start at
    // the first byte.
    in.close();  // rewinds
    KivDOMDocument doc = parser.buildObjects(in);
    if (doc.getRealObj() == nullptr || doc.getLength() != 1) state.SkipWithError("parse failed");
    // doc is dropped at the end of the iteration, so the time includes releasing the tree, as it
    // does for POCO.
    benchmark::DoNotOptimize(doc.getRealObj());
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}

// The handlers do nothing but must be set, since Expat skips work for events that have no handler.
void XMLCALL rawStart(void *, XML_Char const *, XML_Char const **) {}
void XMLCALL rawEnd(void *, XML_Char const *) {}
void XMLCALL rawText(void *, XML_Char const *, int) {}
void XMLCALL rawNamespace(void *, XML_Char const *, XML_Char const *) {}
void XMLCALL rawCDATA(void *) {}
void XMLCALL rawDefault(void *, XML_Char const *, int) {}

void BM_ParseExpatRaw(benchmark::State &state) {
  std::string const text = documentText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Expat joins the parts of a name with this character; with triplets on, p:e arrives as
    // urn:example:p, e and p. XML 1.0 allows no 0x01 in a document, so it can't be mistaken for
    // part of a name.
    XML_Char const separator = '\x01';
    XML_Parser p = XML_ParserCreate_MM(nullptr, nullptr, &separator);
    XML_SetReturnNSTriplet(p, 1);
    XML_SetNamespaceDeclHandler(p, rawNamespace, nullptr);
    XML_SetElementHandler(p, rawStart, rawEnd);
    XML_SetCharacterDataHandler(p, rawText);
    XML_SetCdataSectionHandler(p, rawCDATA, rawCDATA);
    XML_SetDefaultHandler(p, rawDefault);
    bool ok = true;
    // Exactly 4,194,304 bytes would make 128 full pieces and a last one of 128. Expat keeps a
    // token cut by a piece's end until the next call.
    for (size_t at = 0; ok && at < text.size(); at += 32767) {
      size_t const n = text.size() - at < 32767 ? text.size() - at : 32767;
      ok = XML_Parse(p, text.data() + at, static_cast<int>(n), XML_FALSE) == XML_STATUS_OK;
    }
    // The empty final call tells Expat that the input is over; only then is an unclosed element
    // reported.
    ok = ok && XML_Parse(p, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
    if (!ok) state.SkipWithError("parse failed");
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}

void BM_ParsePoco(benchmark::State &state) {
  std::string const text = documentText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> doc = parser.parseMemory(text.data(), text.size());
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}

// DenseRange includes both ends, so 0 to 3 runs all four documents; a fifth needs a case, a name
// and a wider range.
BENCHMARK(BM_ParseKiv)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseExpatRaw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePoco)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteKiv)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePugixml)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

// The library as start-up leaves it, with the stream classes the writer
// and the parser use.
int main(int argc, char **argv) {
  // The stream classes are registered after the library's start and before any benchmark runs,
  // since the Kiv ones create a KivBinary.
  return kivElementBenchMain(argc, argv, [] { kivStreamClassesRegister(); });
}
