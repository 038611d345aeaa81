// The factory's calls that name node classes: the default document and
// creation by a node's name. They live with the node classes (the factory
// itself sits below them); the last KivFactory::destroy reaches the default
// document through the teardown step installed here.
//
// The default document is a heap handle in its process slot, read and
// swapped under a spin lock of its own, held only for a handle copy, a
// reference or a pointer swap (never while a document is freed).
#include <KivDOMDocument.h>
#include <KivDOMNode.h>
#include <KivFactory.h>

#include <atomic>

#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"
#include "core/KivObjectInternals.h"
#include "core/KivSlots.h"
#include "xml/KivRDOMDocument.h"

namespace {

std::atomic<bool> gDefaultDocBusy{false};

class DefaultDocLock {
 public:
  DefaultDocLock() {
    while (gDefaultDocBusy.exchange(true, std::memory_order_acquire)) kivCpuRelax();
  }
  ~DefaultDocLock() { gDefaultDocBusy.store(false, std::memory_order_release); }
  DefaultDocLock(DefaultDocLock const &) = delete;
  DefaultDocLock &operator=(DefaultDocLock const &) = delete;
};

// Under DefaultDocLock.
KivDOMDocument *defaultDocSlot() {
  return reinterpret_cast<KivDOMDocument *>(
      KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotDefaultDocument));
}

// Replaces the slot's handle by fresh (null: none); answers the handle to
// free without the lock (fresh itself when nothing could be stored).
KivDOMDocument *swapDefaultDoc(KivDOMDocument *fresh) {
  DefaultDocLock lock;
  KivDOMDocument *old = defaultDocSlot();
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotDefaultDocument, reinterpret_cast<KivWord>(fresh));
  if (defaultDocSlot() != fresh) return fresh;  // no process tables: nothing stored
  return old;
}

// The last destroy: the default document goes. Its children and its
// changes element name it as their document (detached records, clones),
// so they are let go first, once no default document is left for them.
void releaseDefaultDoc() {
  KivDOMDocument old = KivFactory::getDefaultDoc();
  KivFactory::setDefaultDoc(KivDOMDocument());
  if (old.getRealObj() == nullptr) return;
  old.captureChangesOFF();
  for (KivDOMNode child = old.getFirstChild(); child.getRealObj() != nullptr;) {
    old.removeChild(child);
    KivDOMNode next = old.getFirstChild();
    if (next == child) break;  // not removable: leave the rest to the document
    child = next;
  }
}

}  // namespace

KivRDOMDocument *kivDOMDefaultDocument() {
  KivRObject *object = nullptr;
  {
    DefaultDocLock lock;
    KivDOMDocument *slot = defaultDocSlot();
    object = slot != nullptr ? slot->getRealKivObj() : nullptr;
    if (object != nullptr) object->addRef();
  }
  if (object == nullptr) return nullptr;
  KivRDOMDocument *doc = KivBridgeCore::asReal<KivRDOMDocument>(object);
  if (doc == nullptr) object->release();
  return doc;
}

KivDOMDocument KivFactory::getDefaultDoc() {
  DefaultDocLock lock;
  KivDOMDocument *slot = defaultDocSlot();
  return slot != nullptr ? KivDOMDocument(*slot) : KivDOMDocument();
}

void KivFactory::setDefaultDoc(KivDOMDocument const &doc) {
  KivDOMDocument *fresh = nullptr;
  if (doc.getRealObj() != nullptr) {
    fresh = new KivDOMDocument(doc);
    if (fresh == nullptr) return;  // the old document stays
    kivFactorySetTeardown(&releaseDefaultDoc);
  }
  KivDOMDocument *old = swapDefaultDoc(fresh);
  if (old != nullptr) old->freeBridge();
}

int KivFactory::haveDefaultDoc() {
  DefaultDocLock lock;
  return defaultDocSlot() != nullptr ? 1 : 0;
}

KivObject KivFactory::getObjectStatic(KivDOMNode &node) { return getObjectStatic(node, 0L); }

KivObject KivFactory::getObjectStatic(KivDOMNode &node, long extra) {
  return getObjectStatic(node.getNodeID(), extra, 0L);
}
