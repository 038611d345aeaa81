// KivObject, the base of every handle class, and KivRObject, the base of
// every real object (see <KivBridge.h> for the pair and its bridges).
//
// A handle is a value: copying it adds a reference to its target, destroying
// it releases one. Its target is nothing (the empty handle, the null object
// of every class), a real object, or another handle (a caller's class that
// implements methods itself, isBridge() == 0). A real object lives on the
// heap; the last release deletes it.
//
// The classes that KivObject's methods return (KivString, KivDOMElement,
// KivEvent, KivIOStream) are only declared here: a caller includes the
// header of each class it uses.
#ifndef KIV_KIVOBJECT_H
#define KIV_KIVOBJECT_H

#include <KivAPI.h>
#include <KivBridge.h>
#include <KivMemory.h>

#include <atomic>
#include <cstdint>

struct KivRecursiveLock;

// The class line and methods shared by every handle and real object.
#define KivObject_CLASS (KivObject, void, KivRObject, void, kivClassObject, PLAIN)
#define KivObject_BRIDGES(X, C)                                                  \
  X(C, KivObject, createAnother, (), ())                                         \
  X(C, KivObject, getObject, (KivString const &name, long extra), (name, extra)) \
  X(C, KivObject, getObject, (KivString const &name), (name))                    \
  X(C, KivObject, getObject, (long classID, long extra), (classID, extra))       \
  X(C, KivObject, getObject, (long classID), (classID))                          \
  X(C, int, equals, (KivObject const &other), (other))                           \
  X(C, KivString, toString, (), ())                                              \
  X(C, long, getClassID, (), ())                                                 \
  X(C, long, getKivClassID, (), ())                                              \
  X(C, int, isOfType, (long classID), (classID))                                 \
  X(C, void, setOuterClassID, (long classID), (classID))                         \
  X(C, long, getOuterClassID, (), ())                                            \
  X(C, void, eventHandler, (KivEvent & event), (event))                          \
  X(C, void, validate, (KivEvent & event), (event))                              \
  X(C, int, shouldPublish, (), ())                                               \
  X(C, int, enablePublish, (), ())                                               \
  X(C, int, disablePublish, (), ())                                              \
  X(C, int, hasAsyncronousInterest, (), ())                                      \
  X(C, int, enableAsyncronous, (), ())                                           \
  X(C, int, disableAsyncronous, (), ())                                          \
  X(C, void, setService, (long serviceID), (serviceID))                          \
  X(C, long, getService, (), ())                                                 \
  X(C, int, lock, (long timeout), (timeout))                                     \
  X(C, int, lock, (), ())                                                        \
  X(C, void, unlock, (), ())                                                     \
  X(C, int, lockSoft, (long timeout), (timeout))                                 \
  X(C, int, lockSoft, (), ())                                                    \
  X(C, void, unlockSoft, (), ())                                                 \
  X(C, void, threadSafeMethodBegin, (), ())                                      \
  X(C, void, threadSafeMethodEnd, (), ())                                        \
  X(C, KivDOMElement, getContent, (KivDOMElement & element), (element))          \
  X(C, KivIOStream, getContent, (), ())                                          \
  X(C, KivString, getObjectId, (), ())

// The bridge machinery (the handle is the first argument).
KIV_API void KivBridgeBaseCtor(KivObject *handle);
KIV_API void KivBridgeBaseCtor(KivObject *handle, KivBridgeToObject *target);
KIV_API void KivBridgeBaseCtor2(KivObject *handle, KivDummy *unused, KivDummy *classID);
KIV_API void KivBridgeBaseCopyCtor(KivObject *handle, KivObject const &other);
KIV_API void KivBridgeCopyCtor(KivObject *handle, KivObject const &other);
KIV_API KivObject &KivBridgeOperatorAssign(KivObject *handle, KivObject const &other);
KIV_API void KivBridgeBaseDtor(KivObject *handle);

class KIV_API KivObject : public KivBridgeToObject {
 public:
  typedef void KivKindBase;
  typedef KivObject KivHandleRoot;
  static constexpr long kivKindKey = kivClassObject;

  KivObject();
  KivObject(KivObject const &other);
  KivObject(KivBridgeToObject *target);
  // Aggregation: with a class ID, a new object of that class whose outer
  // handle this handle becomes (the handle must then live on the heap).
  KivObject(KivDummy *unused, KivDummy *classID);
  KivObject &operator=(KivObject const &other);

  // The real object at the end of the chain of targets; null when none.
  virtual KivRObject *getRealKivObj() const;

 protected:
  // Called before a heap handle deletes itself (release, freeBridge).
  virtual void _destroy();

 public:
  virtual ~KivObject();
  // A new heap handle of the same class on the same target; null on failure.
  virtual KivObject *newBridge() const;
  // Deletes this heap handle.
  virtual void freeBridge();
  // 1 for the library's handle classes; a caller's class that implements
  // methods itself answers 0, and handles made on it target it directly.
  virtual int isBridge() const;
  virtual long getActualClassID() const;
  // This handle's own count, used while other handles target it (and by the
  // outer-handle protocol). Such a handle lives on the heap. Both answer
  // the count after the change.
  virtual long addRef();
  virtual long release();

  KivObject_BRIDGES(KIV_X_HANDLE_DECL, KivObject_CLASS)

      // Bridge machinery: the kind of the handle's class.
      virtual uint32_t const *_kivHandleKind() const;

  static long getStaticClassID();
  static KivObject *newObject();
  // The target pointer itself.
  KivBridgeToObject *getRealObj() const { return _kivTarget; }

  // Give back a text buffer that the library allocated and returned; the
  // pointer becomes null (a null pointer is left alone).
  static void free(signed char *&block);
  static void free(unsigned short *&block);

  KIV_CLASS_ALLOCATOR

 private:
  friend struct KivObjectInternals;
  friend void KivBridgeBaseCtor(KivObject *);
  friend void KivBridgeBaseCtor(KivObject *, KivBridgeToObject *);
  friend void KivBridgeBaseCtor2(KivObject *, KivDummy *, KivDummy *);
  friend void KivBridgeBaseCopyCtor(KivObject *, KivObject const &);
  friend void KivBridgeCopyCtor(KivObject *, KivObject const &);
  friend KivObject &KivBridgeOperatorAssign(KivObject *, KivObject const &);
  friend void KivBridgeBaseDtor(KivObject *);
  KivBridgeToObject *_kivTarget;
  std::atomic<int32_t> _kivOwnCount;
};

KIV_BRIDGE_DECLARE(KivObject)

// Identity: equal when both designate the same real object (or none).
KIV_API bool operator==(KivObject const &a, KivObject const &b);
KIV_API bool operator==(KivBridgeToObject *a, KivObject const &b);
KIV_API bool operator==(KivObject const &a, KivBridgeToObject *b);
KIV_API bool operator!=(KivObject const &a, KivObject const &b);
KIV_API bool operator!=(KivBridgeToObject *a, KivObject const &b);
KIV_API bool operator!=(KivObject const &a, KivBridgeToObject *b);

class KIV_API KivRObject : public KivBridgeToObject {
 public:
  typedef void KivKindBase;
  typedef KivRObject KivRealRoot;
  static constexpr long kivKindKey = kivClassObject;

  KivRObject();
  KivRObject(KivRObject const &) = delete;
  KivRObject &operator=(KivRObject const &) = delete;

  KivObject_BRIDGES(KIV_X_REAL_DECL, KivObject_CLASS)

      virtual long getActualClassID();
  virtual int isBridge();
  // A new heap KivObject on this object; null on failure.
  virtual KivObject *newBridge();
  virtual long addRef();
  virtual long release();
  // The handle that aggregates this object (not counted), or null.
  virtual KivObject *getRealOuterObj();
  virtual void setRealOuterObj(KivObject *outer);
  virtual ~KivRObject();
  // Bridge machinery: the kind of the most-derived class.
  virtual uint32_t const *_kivKindWords() const;

  static long getStaticClassID();
  // A handle on this object.
  operator KivObject();

  KIV_CLASS_ALLOCATOR

  // Identifier of the most-derived class, written by instance accounting.
  uint32_t _kivClassKey;

 private:
  friend struct KivBridgeCore;
  friend struct KivObjectInternals;
  friend class KivObject;
  friend void KivBridgeBaseDtor(KivObject *);

  // Slow paths of the thread-safe bracket (KivBridgeCore::begin/end).
  uint32_t const *_kivKindRefresh();
  int _kivBeginSlow();
  void _kivEndSlow(int mode);
  void _kivLockShared();
  void _kivUnlockShared();
  void _kivSectionAbort();
  void _kivSectionWake();
  KivRecursiveLock *_kivLockRecord();

  enum : uint8_t {
    kivFlagPublish = 1,
    kivFlagAsync = 2,
    kivFlagShared = 4,
    kivFlagOuterSpin = 0x80
  };

  std::atomic<int32_t> _kivCount;
  std::atomic<uint8_t> _kivFlags;
  std::atomic<int32_t> _kivService;
  // Depth of the creator's unlocked section; written by the creator only.
  std::atomic<uint32_t> _kivSection;
  uint64_t _kivCreator;
  std::atomic<KivRecursiveLock *> _kivLock;
  std::atomic<KivObject *> _kivOuter;
  std::atomic<uint32_t const *> _kivKind;
  std::atomic<uint32_t> _kivToken;
};

#endif
