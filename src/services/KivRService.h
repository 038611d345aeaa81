// KivRService: the real object of a service element. It reads its own
// children to tell what the service is, loads it, and routes the events
// addressed to it.
//
// Fields are read and written under the object's lock; eventHandler takes
// what it needs under the lock and delivers without it. The module record
// (the loaded library) belongs to this object alone: neither cloneNode nor
// the element's children carry it.
#ifndef KIV_SERVICES_KIVRSERVICE_H
#define KIV_SERVICES_KIVRSERVICE_H

#include <KivDispatcher.h>
#include <KivService.h>
#include <KivString.h>

#include <atomic>
#include <cstdint>

#include "collections/elements/KivRCollection.h"
#include "native/_KivThread.h"

// The kinds of service.
enum KivServiceKind : int32_t {
  kivServiceUnloaded = 1,
  kivServiceJava = 2,
  kivServiceLibrary = 3,
  kivServiceRemote = 4,
  kivServicePublisher = 5,
  kivServiceTunnel = 6,
};

class KivRService : public KivRCollection {
  KIV_REAL_CLASS(KivService)

 public:
  KivRService();
  ~KivRService() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  void eventHandler(KivEvent &event) override;
  void endFromXML(long flags) override;

  // The loaded library: its module and the token that "LibraryHandle" shows.
  struct Module {
    KIV_CLASS_ALLOCATOR
    KivModule module;
    uint32_t token;
  };

  // Under the object's lock (the internal calls of KivServiceInternals.h).
  int32_t _kindNow() const { return _kind.load(std::memory_order_relaxed); }
  bool _hasModule() const { return _module != nullptr; }
  KivProcAddress _getProc(char const *name);
  long _freeModule();
  long _initVersion();

 private:
  void _loadLibrary(KivDOMElement &self, KivDOMElement &library, KivString const &name);
  // Opens the library text as given, then from the kiv library's folder.
  bool _openModule(char const *text, char *message, size_t size);
  // Keeps module in a new record; false (the module freed) without memory.
  bool _setModule(KivModule module);
  // Sets the "LibraryHandle" child to the module's token.
  void _showModule(KivDOMElement &self);
  void _initOther(KivDOMElement &self, KivString const &name);
  // Republishing branches: false when the calling thread nests too deep in
  // this service's branches (the event is dropped, warned once).
  bool _mayRepublish();
  void _publishOrRemote(KivEvent &event, KivString const &address, int32_t port);
  void _publishAs(KivDOMElement &action, KivEvent &event, KivDOMElement &parameters);

  KivObject _handler;
  std::atomic<int32_t> _kind;
  KivString _remoteAddress;
  int32_t _remotePort;
  KivString _javaClass;
  KivString _classPath;
  int32_t _newClass;
  KivString _tunnelEvent;
  Module *_module;
  uint64_t _loader;  // thread key of the thread inside init, 0 for none
  std::atomic<bool> _loopWarned;
};

#endif
