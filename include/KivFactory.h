// KivFactory: the class registry of the library.
//
// A class ID (a tag number, so an element's name names its class) maps to a
// prototype whose createAnother makes new objects of the class, or to the
// service that provides the class and has not registered it yet, or to a
// Java class path. Every object made here is marked as owned by the service
// it was asked for (0 for none).
//
// init and destroy are counted per process: the first init makes the
// registry, the last destroy frees it with every prototype. Without a
// registry every creation answers an empty handle and nothing registers.
//
// Registration: the first registration of a class ID wins. The registry owns
// a prototype handle it stores and frees it at unregisterClass and at the
// last destroy; a handle it does not store (the class has a prototype
// already, or the factory is not started) stays the caller's, with its
// target set all the same.
//
// An unknown class ID gives an empty handle, except the base class
// (kivClassObject of <KivClassIds.h>), which gives a new base object. A
// class provided by a service is loaded on first use: the service is loaded
// (once, whichever thread asks first; other threads wait for it) and
// registers its classes. A service that cannot be
// loaded or does not register the class gives an empty handle. Nothing here
// logs or reports a failure.
//
// Thread-safe. The registry's lock is held only to find and change entries,
// never while a prototype's createAnother or a service's loading runs, so
// both may use the factory again.
#ifndef KIV_KIVFACTORY_H
#define KIV_KIVFACTORY_H

#include <KivObject.h>

class KivDOMDocument;
class KivDOMNode;
class KivString;

class KIV_API KivFactory : public KivObject {
 public:
  KivFactory();
  KivFactory(KivFactory const &other);
  KivFactory &operator=(KivFactory const &other);
  // A factory handle has no heap copies: newBridge answers null and
  // freeBridge does nothing.
  KivObject *newBridge() const override;
  void freeBridge() override;

  static void init();
  static void destroy();

  // A new object of the class, owned by serviceID (extra is not used).
  static KivObject getObjectStatic(long classID, long extra, long serviceID);
  // Owned by owner's service (0 for an empty owner).
  static KivObject getObjectStatic(long classID, long extra, KivObject &owner);
  static KivObject getObjectStatic(long classID, KivObject &owner);
  static KivObject getObjectStatic(long classID, long extra);
  // By the tag of a name (KivProcess::nameToTag, which interns it).
  static KivObject getObjectStatic(KivString const &name, long extra);
  static KivObject getObjectStatic(KivString const &name, long extra, long serviceID);
  // By the node's node ID (its tag), owned by no service.
  static KivObject getObjectStatic(KivDOMNode &node);
  static KivObject getObjectStatic(KivDOMNode &node, long extra);

  // The default document, which owns every node made without a document.
  // getDefaultDoc answers a handle on it (empty when there is none);
  // setDefaultDoc keeps a handle on doc in its place (an empty doc: none);
  // haveDefaultDoc answers 1 when there is one. Thread-safe; the last
  // destroy lets it go, after releasing its children and changes element.
  static KivDOMDocument getDefaultDoc();
  static void setDefaultDoc(KivDOMDocument const &doc);
  static int haveDefaultDoc();

  // Registers a built-in class: handle (a heap handle) is made to target
  // real (a real object of the class), and becomes the class's prototype.
  static void registerInternalClass(long classID, KivObject *handle, void *real);
  // The same under the class ID that real answers.
  static void registerInternalClass(KivObject *handle, void *real);
  // Registers a class implemented by deriving from a handle class: handle
  // is made to target prototype (the caller's heap object) and becomes the
  // prototype of prototype's class ID.
  static void registerClass(KivObject *handle, KivObject *prototype);
  // Records that a service provides the class; nothing when the class is
  // known already.
  static void registerClass(long classID, long serviceID);
  // Removes the class, freeing its prototype.
  static void unregisterClass(long classID);
  // Marks the class local for "dt": an element of XML that names it is
  // built as an object of the class only by a trusted parse (the
  // configuration, the error table), never by toKivObject. Classes are
  // value classes, built from any XML, unless marked; a service marks the
  // classes whose making, reading or printing touches files, sockets,
  // channels, threads, modules or process-wide state. The mark stays until
  // the class is unregistered.
  static void setXmlLocal(long classID);
  // The Java class path of a class, kept as given.
  static void registerJavaClass(long classID, KivString path);
  // A copy of the path, or an empty string when the class is unknown.
  static KivString getJavaClassPath(long classID);

  // A heap handle of the class of handle's registered prototype, on
  // handle's target; null when the class has no prototype.
  static KivObject *newBridgeDerived(KivObject *handle);
  static KivObject *newBridge(KivObject const &h);
  static KivObject *newBridge(KivRObject const &r);
  // Frees a heap handle (none for null) and sets the pointer to null.
  static void freeBridge(KivObject const *&p);
};

#endif
