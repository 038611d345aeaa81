// Starts the library and prints what the error table next to this program
// gave: for each name on the command line, "name|message|level|file"
// ("-" for what is missing; file 1 when the entry was built as a file
// object, which only a trusted parse does), then "ok <errorOK>".
#include <Kiv.h>
#include <KivDOMElement.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>

#include <cstdio>
#include <string>

#include "xml/KivProcessValues.h"

namespace {

std::string textOf(KivString const &s) {
  std::string out;
  for (long i = 0; i < s.length(); ++i) out += static_cast<char>(s.charAt(i) & 0xFF);
  return out;
}

std::string childText(KivDOMElement &e, char const *name) {
  KivDOMElement child = kivElementChild(e, KivString(name));
  KivString text;
  if (child.getRealObj() == nullptr || !kivElementText(child, &text)) return "-";
  return textOf(text);
}

}  // namespace

int main(int argc, char **argv) {
  Kiv::init(0, 0);
  for (int i = 1; i < argc; ++i) {
    KivDOMElement e = KivProcess::getRegisteredError(KivProcess::nameToTag(KivString(argv[i])));
    if (e.getRealObj() == nullptr) {
      std::printf("%s|-|-|-\n", argv[i]);
      continue;
    }
    std::printf("%s|%s|%s|%d\n", argv[i], childText(e, "Message").c_str(),
                childText(e, "Level").c_str(), e.isOfType(kivClassFile) ? 1 : 0);
  }
  std::printf("ok %d\n", KivProcess::getCurrThread().errorOK());
  Kiv::destroy();
  return 0;
}
