// The configuration class: loading the file into the element, the "ReadConfig" replacement,
// merging, and the commits of changed settings.
#include <KivConfiguration.h>
#include <KivDOMDocument.h>
#include <KivDOMNodeList.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <KivXPointer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/KivProcessUpper.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "services/KivConfigurationServices.h"
#include "services/KivRConfiguration.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivSaxParse.h"

KIV_BRIDGE_DEFINE(KivConfiguration)

namespace {

enum : long {
  kivNodeElement = 7,
  kivTagReadConfig = 0x40109,
  kivTagCommitUserSettings = 0x400d7,
  kivTagCommitSystemSettings = 0x400d8,
  kivTagCommitDynamicSettings = 0x400d9,
  kivTagSubscriberOrder = 0x400de,
};

// The lines that the configuration's errors name as their place.
enum : long {
  kivLineCommitWithoutSettings = 113,
  kivLineApplyWithoutArgument = 156,
  kivLineNotAService = 251,
  kivLineNoRootElement = 568,
  kivLineMergeEmpty = 827,
};

constexpr char kSource[] = "KivRConfiguration";
// The parser's code for input that ends before its root element is closed, or has none.
constexpr long kivParserNoElements = 3;

// Whether an element starts anywhere in the file (true as well when it cannot be read).
struct RootScan {
  _KivIOBuffer file;
  bool sawElement;
};

long scanRead(void *context, signed char *buffer, long offset, long count) {
  RootScan *s = static_cast<RootScan *>(context);
  long total = 0;
  while (total < count) {
    long const want = count - total < 32000 ? count - total : 32000;
    unsigned short got = 0;
    long const code =
        _KivIORead(&s->file, static_cast<unsigned short>(want), buffer + offset + total, &got);
    total += got;
    if (code != KIV_IO_OK || got == 0) break;
  }
  return total == 0 ? -1 : total;
}

void scanStart(void *context, char const *, char const **) {
  static_cast<RootScan *>(context)->sawElement = true;
}

bool kivConfigHasElement(char const *path) {
  RootScan scan{};
  if (_KivIOOpen(path, KIV_IO_MODE_READ_ONLY, 4096, &scan.file) != KIV_IO_OK) return true;
  kivSaxParse(&scan, &scanRead, &scanStart, nullptr, nullptr);
  _KivIOClose(&scan.file);
  return scan.sawElement;
}

// After a failed parse of path: a file that is well-formed up to its end but holds no element
// is no configuration file, which says more than the parser's "no element found".
void kivConfigNoRootElement(char const *path) {
  KivDOMElement error = kivThreadErrorObject();
  if (error.getRealObj() == nullptr || error.getNodeName().equals(KivString("XMLParserError")) == 0)
    return;
  if (kivElementChild(error, KivString("Code")).getInteger() != kivParserNoElements) return;
  if (kivConfigHasElement(path)) return;
  KivProcess::getCurrThread().popError();
  kivThreadSetError("InvalidConfigurationFile", kSource, kivLineNoRootElement);
}

// The direct element children of parent, in order (taken before any of them moves).
std::vector<KivDOMElement> elementChildren(KivDOMNode const &parent) {
  std::vector<KivDOMElement> out;
  if (parent.getRealObj() == nullptr) return out;
  for (KivDOMNode c = parent.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    if (c.getNodeType() == kivNodeElement) out.emplace_back(c);
  return out;
}

bool isService(KivDOMNode const &node) {
  return node.getRealObj() != nullptr && node.isOfType(kivClassService) != 0;
}

bool sameObject(KivObject const &a, KivObject const &b) {
  return a.getRealObj() != nullptr && a.getRealObj() == b.getRealObj();
}

// The name's bytes as the start-up options read them: a unit up to 0xFF is one byte (a name
// given as 8-bit text comes back unchanged), a larger one the UTF-8 of its character. False
// for an empty name, or one with a lone surrogate or a NUL.
bool kivConfigNameBytes(KivString const &name, std::string *out) {
  long const n = name.getRealObj() != nullptr ? name.length() : 0;
  for (long i = 0; i < n; ++i) {
    uint32_t c = name.charAt(i);
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDFFF) {
      uint32_t const low = i + 1 < n ? name.charAt(i + 1) : 0;
      if (c > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    if (c <= 0xFF) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return !out->empty();
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors of one call.

KivErrorScope::KivErrorScope() {
  KivDOMElement stack = KivProcess::getCurrThread().getErrors();
  if (stack.getRealObj() == nullptr || stack.hasChildNodes() == 0) return;
  _older = KivFactory::getObjectStatic(kivClassDomElement, 0L);
  if (_older.getRealObj() != nullptr) stack.transferChildren(_older);
}

KivErrorScope::~KivErrorScope() {
  if (_older.getRealObj() == nullptr || _older.hasChildNodes() == 0) return;
  KivDOMElement stack = KivProcess::getCurrThread().getErrors();
  // The older entries go back below the newer ones.
  if (stack.getRealObj() != nullptr) _older.transferChildren(stack);
}

bool KivErrorScope::ok() const { return kivThreadErrorOK() != 0; }

// ---------------------------------------------------------------------------
// The class.

KivRConfiguration::KivRConfiguration() : KivRDOMElement(static_cast<long>(kivClassConfiguration)) {}

KivObject KivRConfiguration::createAnother() {
  KivConfiguration made(static_cast<KivBridgeToObject *>(new KivRConfiguration()));
  return made;
}

int KivRConfiguration::isOfType(long classID) {
  return classID == kivClassConfiguration ? 1 : KivRDOMElement::isOfType(classID);
}

bool KivRConfiguration::_firstTime(std::vector<KivDOMNode> &list, KivDOMNode const &object) {
  for (KivDOMNode const &seen : list)
    if (sameObject(seen, object)) return false;
  list.push_back(object);
  return true;
}

int KivRConfiguration::load() { return load(KivString()); }

int KivRConfiguration::load(KivString const &name) {
  KivProcess::logDebugString("Load configuration - begin\n");
  KivErrorScope scope;
  std::string given;
  bool const named = kivConfigNameBytes(name, &given);
  if (!named && name.getRealObj() != nullptr && name.length() > 0) return 0;  // names no file
  char path[KIV_IO_PATH_MAX];
  if (KivConfiguration::getStartupConfigPath(named ? given.c_str() : nullptr, path,
                                             KIV_IO_PATH_MAX) == 0)
    return 0;

  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  bool taken = false;
  KivFile file(getObject(static_cast<long>(kivClassFile)));
  file.setPath(KivString(path));
  if (scope.ok()) {
    KivXMLParser parser(getObject(static_cast<long>(kivClassXMLParser)));
    // The host's own file: its "dt" may name the library's local classes (services).
    KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
    if (real != nullptr) real->_setTrusted(1);
    KivDOMDocument document = parser.buildObjects(file);
    file.close();
    if (document.getRealObj() == nullptr) kivConfigNoRootElement(path);
    if (scope.ok() && document.getRealObj() != nullptr) {
      KivDOMElement root = document.getDocumentElement();
      if (root.getRealObj() != nullptr) {
        root.transferChildren(self);
        _postProcessConfig();
        taken = true;
      } else {
        kivThreadSetError("InvalidConfigurationFile", kSource, kivLineNoRootElement);
      }
    }
  }
  if (taken) {
    KivConfiguration replacement = _readConfiguration(name);
    if (scope.ok() && replacement.getRealObj() != nullptr) {
      _clearCurrentConfig();
      merge(replacement);
      _postProcessConfig();
    }
  }
  KivProcess::logDebugString("Load configuration - end\n");
  return scope.ok() ? 1 : 0;
}

int KivRConfiguration::loadServices() { return 1; }

int KivRConfiguration::readConfig(KivConfiguration &) { return 0; }

KivConfiguration KivRConfiguration::_readConfiguration(KivString const &name) {
  KivConfiguration fresh(getObject(static_cast<long>(kivClassConfiguration)));
  KivDOMElement parameters(getObject(static_cast<long>(kivClassParameters)));
  if (fresh.getRealObj() == nullptr || parameters.getRealObj() == nullptr)
    return KivConfiguration();
  if (name.getRealObj() != nullptr && name.length() > 0) parameters.set(KivString("File"), name);
  KivEvent event(kivTagReadConfig, fresh, parameters);
  event.publish();
  if (event.handled() == 0) return KivConfiguration();
  KivDOMElement answered = event.getParameters();
  if (kivElementChild(answered, KivString("Error")).getRealObj() != nullptr)
    return KivConfiguration();
  return fresh;
}

void KivRConfiguration::_postProcessConfig() {
  KivServices services = KivProcess::getServices();
  for (KivDOMElement &service : elementChildren(services))
    if (isService(service) && _firstTime(_actedServices, service)) kivConfigDoActions(service);
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  for (KivDOMElement &child : elementChildren(self)) {
    if (child.getNodeID() != kivTagSubscriberOrder || !_firstTime(_appliedOrders, child)) continue;
    KivProcess::getDispatcher().changeSubscriberOrder(child);
  }
}

void KivRConfiguration::_clearCurrentConfig() {
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivDOMElement services = kivElementChild(self, static_cast<long>(kivClassServices));
  for (KivDOMElement &service : elementChildren(services)) {
    if (!isService(service)) continue;
    // Its subscriptions go before its library, so no event reaches a service being unloaded.
    kivConfigUnsubscribe(service);
    kivConfigUnload(service);
  }
  for (KivDOMNode child = self.getFirstChild(); child.getRealObj() != nullptr;
       child = self.getFirstChild()) {
    KivDOMNode removed = self.removeChild(child);
    if (removed.getRealObj() == nullptr) break;  // a child that would not leave
  }
  _actedServices.clear();
  _appliedOrders.clear();
  KivDOMElement fresh(getObject(static_cast<long>(kivClassServices)));
  if (fresh.getRealObj() == nullptr) return;
  fresh.setNodeID(static_cast<long>(kivClassServices));
  self.appendChild(fresh);
}

void KivRConfiguration::merge(KivDOMElement &other) {
  if (other.getRealObj() == nullptr) {
    kivThreadSetError("InvalidArgument", kSource, kivLineMergeEmpty);
    return;
  }
  KivDOMElement copy(other.cloneNode(1));
  if (copy.getRealObj() == nullptr) return;
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);

  KivDOMElement theirs = kivElementChild(copy, static_cast<long>(kivClassServices));
  if (theirs.getRealObj() != nullptr) {
    copy.removeChild(theirs);
    KivDOMElement ours = kivElementChild(self, static_cast<long>(kivClassServices));
    if (ours.getRealObj() != nullptr) {
      for (KivDOMElement &service : elementChildren(theirs)) {
        theirs.removeChild(service);
        ours.set(service);
      }
    } else {
      self.set(theirs);
    }
  }
  KivDOMNodeList orders = copy.getElementsByTagName(KivString("SubscriberOrder"), 1);
  long const n = orders.getLength();
  std::vector<KivDOMNode> moved;
  for (long i = 0; i < n; ++i) moved.push_back(orders.item(i));
  for (KivDOMNode &order : moved) {
    copy.removeChild(order);
    self.appendChild(order);
  }
  for (KivDOMElement &child : elementChildren(copy)) {
    copy.removeChild(child);
    self.appendChild(child);
  }
}

int KivRConfiguration::commitUserSettings(KivXPointer const &path, KivDOMElement &settings) {
  return _commitSettings(path, settings, kivTagCommitUserSettings);
}

int KivRConfiguration::commitSystemSettings(KivXPointer const &path, KivDOMElement &settings) {
  return _commitSettings(path, settings, kivTagCommitSystemSettings);
}

int KivRConfiguration::commitDynamicSettings(KivXPointer const &path, KivDOMElement &settings) {
  return _commitSettings(path, settings, kivTagCommitDynamicSettings);
}

int KivRConfiguration::_commitSettings(KivXPointer const &path, KivDOMElement &settings,
                                       long action) {
  if (settings.getRealObj() == nullptr) {
    kivThreadSetError("InvalidArugument", kSource, kivLineCommitWithoutSettings);
    return 0;
  }
  KivErrorScope scope;
  KivXPointer chosen = path;
  if (chosen.getRealObj() == nullptr) chosen = KivXPointer(getObject(kivClassXPointer));
  KivDOMElement parameters(getObject(static_cast<long>(kivClassParameters)));
  if (parameters.getRealObj() != nullptr) {
    parameters.set(KivString("ParentNode"), KivString(chosen));
    parameters.set(KivString("Settings"), settings.cloneNode(1));
  }
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivEvent event(action, self, parameters);
  event.publish();
  if (scope.ok()) _handleInMemoryConfig(chosen, settings);
  return scope.ok() ? 1 : 0;
}

int KivRConfiguration::_handleInMemoryConfig(KivXPointer const &path, KivDOMElement &settings) {
  if (path.getRealObj() == nullptr || settings.getRealObj() == nullptr) {
    kivThreadSetError("InvalidArgument", kSource, kivLineApplyWithoutArgument);
    return 0;
  }
  KivDOMElement copy(settings.cloneNode(1));
  if (copy.getRealObj() == nullptr) return 0;
  bool const whole = path.length() == 0;
  KivServices current = KivProcess::getServices();
  // The old services that a new one took over: they keep nothing to unload.
  std::vector<KivDOMNode> handedOver;

  if (whole) {
    KivDOMElement fresh = copy.isOfType(kivClassServices) != 0
                              ? copy
                              : kivElementChild(copy, static_cast<long>(kivClassServices));
    for (KivDOMElement &service : elementChildren(fresh)) {
      if (!isService(service)) continue;
      KivDOMElement old = kivElementChild(current, service.getNodeName());
      if (isService(old)) {
        kivConfigUnsubscribe(old);
        kivConfigTransfer(old, service);
        handedOver.push_back(old);
      }
      service.registerKnownInterest();
    }
  } else if (path.equals(KivString("Services")) != 0) {
    if (!isService(copy)) {
      kivThreadSetError("SettingsNotAService", kSource, kivLineNotAService);
      return 0;
    }
    KivDOMElement old = kivElementChild(current, copy.getNodeName());
    if (isService(old)) {
      kivConfigUnsubscribe(old);
      kivConfigTransfer(old, copy);
    }
    kivConfigDoActions(copy);
  }

  KivConfiguration process = KivProcess::getConfiguration();
  if (whole) {
    if (copy.isOfType(kivClassConfiguration) != 0) {
      // The old configuration goes with its services: those not taken over are unsubscribed
      // and unloaded first.
      for (KivDOMElement &old : elementChildren(current)) {
        if (!isService(old)) continue;
        bool taken = false;
        for (KivDOMNode const &h : handedOver) taken = taken || sameObject(h, old);
        if (taken) continue;
        kivConfigUnsubscribe(old);
        kivConfigUnload(old);
      }
      KivProcess::setConfiguration(KivConfiguration(copy));
    } else {
      process.set(copy);
    }
  } else {
    KivDOMElement target(process.find(path, 1));
    if (target.getRealObj() != nullptr) target.set(copy);
  }
  return 1;
}
