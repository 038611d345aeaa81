// The bridge layer: how a handle class reaches its real object.
//
// Every public class is a pair: a handle class (KivString) that callers hold
// by value, and an implementation class (KivRString) whose heap instance, the
// real object, does the work. Each handle method calls one free function, its
// bridge (bridgeKivRString_length), with the handle's target:
//   - no target: the bridge answers the empty result (0, false, an empty
//     handle, nothing);
//   - a real object: the bridge calls the implementation's virtual method
//     (thread-safe classes take the object's lock once the object is shared);
//     a real object that is not of the implementation class (or derived from
//     it) answers the empty result, exactly like no target;
//   - another handle (a caller's class that implements methods itself): the
//     same method on that handle, unlocked; a handle of another class answers
//     the empty result.
//
// Declaring a class. Its public header, include/KivString.h, names the class
// once (a class line) and its methods once (one line per method, one per
// overload, in the order of its virtual table). The guard comes first; the
// header includes its base class's header and forward-declares the classes
// that its methods only name:
//
//   #ifndef KIV_KIVSTRING_H
//   #define KIV_KIVSTRING_H
//   #include <KivObject.h>
//   class KivByteArray;
//   // (handle, handle base, real class, real base, class ID, shape)
//   #define KivString_CLASS (KivString, KivObject, KivRString, KivRObject, kivClassString, PLAIN)
//   #define KivString_BRIDGES(X, C)                       <- a backslash ends
//     X(C, long, length, (), ())                          <- each line of the
//     X(C, unsigned short, charAt, (long index), (index)) <- list but the last
//   class KIV_API KivString : public KivObject {
//     KIV_HANDLE_CLASS(KivString)  // constructors, boilerplate, one virtual per line
//   };
//   KIV_BRIDGE_DECLARE(KivString)   // the exported bridge functions
//   #endif
//
// Method line: X(C, result type, name, (parameters), (arguments)). Results
// are returned by value; parameter names must not begin with "kiv" (the
// generated code uses that prefix). The shape is PLAIN (never locks) or SAFE
// (each call on a real object is bracketed by the per-object lock). A class
// with no methods of its own writes an empty list: #define KivEvent_BRIDGES(X, C)
//
// Special lines, in the same list (their macros are defined below):
//   KIV_SAFE_LINE(X, C, result, name, (parameters), (arguments))
//       a method whose lock shape differs from its class's: its bridge takes
//       the object's lock in a PLAIN class (KivArray's clone);
//   KIV_PLAIN_LINE(X, C, result, name, (parameters), (arguments))
//       a method whose bridge never locks in a SAFE class (KivList's readNext);
//   KIV_OPERATOR_LINE(X, C, result, declared result, operator, suffix,
//                     (parameters), (arguments))
//       an operator, whose bridge is named by the suffix (KivString's
//       operator+, bridge ..._operatorPlus);
//   KIV_REAL_ONLY_LINE(X, declaration)
//       a virtual of the real class alone: no bridge, no handle method.
//
// Hidden base overloads. A line that adds an overload of a base class's
// method (KivString's equals (KivString const &)) hides the base's overloads
// of that name in the handle class. They are brought back one way only: by
// re-listing each hidden overload as a line of the class's own list, after
// the class's own lines:
//     X(C, int, equals, (KivObject const &other), (other))
// (never by `using Base::name;`). The handle method then overrides the
// base's, the call goes through the class's own bridge (so a target of
// another class answers the empty result, as for every bridge of the class),
// and the real class gets the method's declaration from the list: it
// defines the body, and declares no override of it by hand.
//
// The implementation class (in a public or an internal header) takes the
// class functions and one virtual declaration per method line from
// KIV_REAL_CLASS, and defines the methods in its source:
//
//   class KivRString : public KivRObject {
//     KIV_REAL_CLASS(KivString)
//    public:
//     KivRString();
//     KivString toString() override;   // overrides of base methods by hand
//    private:
//     ...
//   };
//   long KivRString::length() { ... }
//
// and one line in that source file, where both classes are complete, makes
// the bridge bodies, the handle's forwarders and its boilerplate:
//
//   KIV_BRIDGE_DEFINE(KivString)
//
// Adding a method later is one line in the list and its body in the real
// class. Handle methods are const (a handle refers to its target); a
// caller's class that overrides them keeps its own state `mutable`. The
// same macros serve classes outside the library (services, tests): the
// bodies use only exported names.
#ifndef KIV_KIVBRIDGE_H
#define KIV_KIVBRIDGE_H

#include <KivAPI.h>
#include <KivClassIds.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class KivObject;
class KivRObject;
class KivString;
class KivDOMElement;
class KivEvent;
class KivIOStream;

// The tag word of a real object. A handle keeps its debugger key in the same
// word, which never takes this value.
#define KIV_REAL_OBJECT_MAGIC 0xA1059AAFu

// The common first base of handles and real objects: a pointer to it names
// either. The one word says which (kivIsRealObject).
class KIV_API KivBridgeToObject {
 public:
  // Assignment copies nothing (the tag word belongs to the object).
  KivBridgeToObject &operator=(KivBridgeToObject const &) { return *this; }

  // Debugger key of a handle, or KIV_REAL_OBJECT_MAGIC in a real object.
  uint32_t _kivTag;

 protected:
  constexpr explicit KivBridgeToObject(uint32_t tag = 0) : _kivTag(tag) {}
  KivBridgeToObject(KivBridgeToObject const &) : _kivTag(0) {}
  ~KivBridgeToObject() = default;
};

inline bool kivIsRealObject(KivBridgeToObject const *target) {
  return target->_kivTag == KIV_REAL_OBJECT_MAGIC;
}

// Parameter type of the aggregation constructor; the second pointer carries
// a class ID.
class KIV_API KivDummy {
 public:
  KivDummy &operator=(KivDummy const &) { return *this; }
};

// ---------------------------------------------------------------------------
// Kinds: the chain of class keys from the root class to a class, computed at
// compile time from each class's KivKindBase and kivKindKey. Words: depth d,
// then the d + 1 keys from the root down. A class K is a kind of class T when
// K's depth is at least T's and K's key at T's depth is T's key: two loads
// and two compares, whatever the depth.

template <size_t N>
struct KivKindWords {
  uint32_t w[N];
};

template <class T>
constexpr uint32_t kivKindDepth() {
  if constexpr (std::is_void<typename T::KivKindBase>::value)
    return 0;
  else
    return kivKindDepth<typename T::KivKindBase>() + 1;
}

template <class T>
constexpr KivKindWords<kivKindDepth<T>() + 2> kivKindMake() {
  KivKindWords<kivKindDepth<T>() + 2> r{};
  r.w[0] = kivKindDepth<T>();
  if constexpr (!std::is_void<typename T::KivKindBase>::value) {
    auto base = kivKindMake<typename T::KivKindBase>();
    for (uint32_t i = 1; i <= base.w[0] + 1; ++i) r.w[i] = base.w[i];
  }
  r.w[r.w[0] + 1] = static_cast<uint32_t>(T::kivKindKey);
  return r;
}

template <class T>
inline constexpr KivKindWords<kivKindDepth<T>() + 2> kivKindWords = kivKindMake<T>();

template <class T>
inline bool kivKindMatches(uint32_t const *words) {
  constexpr uint32_t d = kivKindDepth<T>();
  return words[0] >= d && words[d + 1] == static_cast<uint32_t>(T::kivKindKey);
}

// ---------------------------------------------------------------------------
// Per-thread state of the bridge layer: the thread key (the library's thread
// key, cached here so that a creator's check is one load). fastKey is the
// key when the process barrier of the first-share hand-over is available
// (the creator's inline path relies on it), else 0: creators then open their
// sections out of line, with fences.
struct KivBridgeThread {
  uint64_t key;      // 0 until the thread first creates or locks an object
  uint64_t fastKey;  // key, or 0 without the process barrier
};
extern KIV_API __thread KivBridgeThread gKivBridgeThread __attribute__((tls_model("initial-exec")));
// Fills gKivBridgeThread for the calling thread; answers its key.
KIV_API uint64_t KivBridgeThreadAttach();

#if defined(__SANITIZE_THREAD__)
#define KIV_BRIDGE_SEQ_CST 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIV_BRIDGE_SEQ_CST 1
#endif
#endif

struct KivShapePlain {};
struct KivShapeSafe {};
#define KIV_SHAPE_PLAIN KivShapePlain
#define KIV_SHAPE_SAFE KivShapeSafe

template <class Ret>
inline Ret kivEmptyResult() {
  if constexpr (std::is_void<Ret>::value)
    return;
  else
    return Ret();
}

// The bodies behind every bridge. Everything is a template, so the real
// classes need not be complete here.
struct KivBridgeCore {
  // The real object as an R, or null when it is not of kind R.
  template <class R, class O>
  static R *asReal(O *object) {
    if constexpr (kivKindDepth<R>() == 0) {
      return object;
    } else {
      if (kivKindMatches<R>(object->_kivKind.load(std::memory_order_relaxed)))
        return static_cast<R *>(object);
      // The cached kind is the base class's until the first check; ask the
      // object once for its most-derived kind.
      if (kivKindMatches<R>(object->_kivKindRefresh())) return static_cast<R *>(object);
      return nullptr;
    }
  }

  template <class H, class O>
  static H const *asHandle(O const *handle) {
    if constexpr (kivKindDepth<H>() == 0) {
      return handle;
    } else {
      if (kivKindMatches<H>(handle->_kivHandleKind())) return static_cast<H const *>(handle);
      return nullptr;
    }
  }

  // Thread-safe bracket. Answers 0 for an unlocked section of the creator
  // (the inline path), otherwise what the out-of-line path answers (1 when
  // the lock was taken).
  template <class O>
  static int begin(O *o) {
    if (o->_kivCreator == gKivBridgeThread.fastKey) {
      uint32_t depth = o->_kivSection.load(std::memory_order_relaxed);
      if (depth != 0) {  // nested in an open section: never wait for the lock
        o->_kivSection.store(depth + 1, std::memory_order_relaxed);
        return 0;
      }
      if (!(o->_kivFlags.load(std::memory_order_relaxed) & O::kivFlagShared)) {
#if KIV_BRIDGE_SEQ_CST
        o->_kivSection.store(1, std::memory_order_seq_cst);
        if (!(o->_kivFlags.load(std::memory_order_seq_cst) & O::kivFlagShared)) return 0;
#else
        // Only the compiler is held back here; a sharer's process barrier
        // orders this store before the flag test.
        o->_kivSection.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!(o->_kivFlags.load(std::memory_order_relaxed) & O::kivFlagShared)) return 0;
#endif
        o->_kivSectionAbort();  // another thread shares it since the test
      }
    }
    return o->_kivBeginSlow();
  }

  template <class O>
  static void end(O *o, int mode) {
    if (mode != 0) {
      o->_kivEndSlow(mode);
      return;
    }
    uint32_t depth = o->_kivSection.load(std::memory_order_relaxed) - 1;
    if (depth != 0) {
      o->_kivSection.store(depth, std::memory_order_relaxed);
      return;
    }
#if KIV_BRIDGE_SEQ_CST
    o->_kivSection.store(0, std::memory_order_seq_cst);
    if (o->_kivFlags.load(std::memory_order_seq_cst) & O::kivFlagShared) o->_kivSectionWake();
#else
    o->_kivSection.store(0, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (o->_kivFlags.load(std::memory_order_relaxed) & O::kivFlagShared) o->_kivSectionWake();
#endif
  }

  template <class O>
  struct Guard {
    O *object;
    int mode;
    explicit Guard(O *o) : object(o), mode(begin(o)) {}
    ~Guard() { end(object, mode); }
    Guard(Guard const &) = delete;
    Guard &operator=(Guard const &) = delete;
  };

  // One bridge. CallReal and CallHandle call the method on a real object of
  // class R and on a handle of class H.
  template <class H, class R, class Shape, class Ret, class CallReal, class CallHandle>
  static Ret call(KivBridgeToObject *target, CallReal const &callReal,
                  CallHandle const &callHandle) {
    if (target == nullptr) return kivEmptyResult<Ret>();
    if (kivIsRealObject(target)) {
      typedef typename R::KivRealRoot Root;
      Root *object = static_cast<Root *>(target);
      R *real = asReal<R>(object);
      if (real == nullptr) return kivEmptyResult<Ret>();
      if constexpr (std::is_same<Shape, KivShapeSafe>::value) {
        // A result is built while the lock is held and handed over after.
        Guard<Root> guard(object);
        return callReal(real);
      } else {
        return callReal(real);
      }
    }
    typedef typename H::KivHandleRoot HRoot;
    H const *handle = asHandle<H>(static_cast<HRoot const *>(target));
    if (handle == nullptr) return kivEmptyResult<Ret>();
    return callHandle(handle);
  }
};

// ---------------------------------------------------------------------------
// Preprocessor helpers.
#define KIV_CAT(a, b) KIV_CAT_(a, b)
#define KIV_CAT_(a, b) a##b
#define KIV_EXPAND(...) __VA_ARGS__
// (first, params...), with no comma for empty params (__VA_OPT__, which
// g++ and clang++ accept in C++17).
#define KIV_PREPEND(first, list) KIV_PREPEND_I(first, KIV_EXPAND list)
#define KIV_PREPEND_I(first, ...) KIV_PREPEND_J(first, __VA_ARGS__)
#define KIV_PREPEND_J(first, ...) (first __VA_OPT__(, ) __VA_ARGS__)

// Fields of a class line.
#define KIV_C_HANDLE(C) KIV_C_HANDLE_ C
#define KIV_C_HANDLE_(h, hb, r, rb, id, s) h
#define KIV_C_HBASE(C) KIV_C_HBASE_ C
#define KIV_C_HBASE_(h, hb, r, rb, id, s) hb
#define KIV_C_REAL(C) KIV_C_REAL_ C
#define KIV_C_REAL_(h, hb, r, rb, id, s) r
#define KIV_C_RBASE(C) KIV_C_RBASE_ C
#define KIV_C_RBASE_(h, hb, r, rb, id, s) rb
#define KIV_C_ID(C) KIV_C_ID_ C
#define KIV_C_ID_(h, hb, r, rb, id, s) id
#define KIV_C_SHAPE(C) KIV_C_SHAPE_ C
#define KIV_C_SHAPE_(h, hb, r, rb, id, s) KIV_CAT(KIV_SHAPE_, s)

#define KIV_BRIDGE_NAME(C, name) KIV_CAT(KIV_CAT(bridge, KIV_C_REAL(C)), KIV_CAT(_, name))

// Expansions of one method line.
#define KIV_X_HANDLE_DECL(C, Ret, name, params, args) virtual Ret name params const;
#define KIV_X_REAL_DECL(C, Ret, name, params, args) virtual Ret name params;
#define KIV_X_BRIDGE_DECL(C, Ret, name, params, args) \
  KIV_API Ret KIV_BRIDGE_NAME(C, name) KIV_PREPEND(KivBridgeToObject *kivTarget, params);
#define KIV_X_FORWARDER(C, Ret, name, params, args)                  \
  Ret KIV_C_HANDLE(C)::name params const {                           \
    return KIV_BRIDGE_NAME(C, name) KIV_PREPEND(getRealObj(), args); \
  }
#define KIV_X_BRIDGE_BODY(C, Ret, name, params, args)                                   \
  Ret KIV_BRIDGE_NAME(C, name) KIV_PREPEND(KivBridgeToObject *kivTarget, params) {      \
    return KivBridgeCore::call<KIV_C_HANDLE(C), KIV_C_REAL(C), KIV_C_SHAPE(C), Ret>(    \
        kivTarget, [&](KIV_C_REAL(C) * kivReal) -> Ret { return kivReal->name args; },  \
        [&](KIV_C_HANDLE(C) const *kivHandle) -> Ret { return kivHandle->name args; }); \
  }
#define KIV_X_NOTHING(C, Ret, name, params, args)

// A method whose lock shape differs from its class's: KIV_SAFE_LINE(X, C,
// result, name, (parameters), (arguments)) is a method line whose bridge
// takes the object's lock in a PLAIN class. Every expansion of the list
// sees it as an ordinary line of the class with the SAFE shape, so the
// handle method, the real class's virtual, the bridge and its body all come
// from the one line.
#define KIV_SAFE_LINE(X, C, Ret, name, params, args) X(KIV_C_SAFE(C), Ret, name, params, args)
#define KIV_C_SAFE(C) KIV_C_SAFE_ C
#define KIV_C_SAFE_(h, hb, r, rb, id, s) (h, hb, r, rb, id, SAFE)

// KIV_PLAIN_LINE(X, C, result, name, (parameters), (arguments)): the other
// way round, a method whose bridge never takes the object's lock in a SAFE
// class (it locks what it needs itself, or needs no lock).
#define KIV_PLAIN_LINE(X, C, Ret, name, params, args) X(KIV_C_PLAIN(C), Ret, name, params, args)
#define KIV_C_PLAIN(C) KIV_C_PLAIN_ C
#define KIV_C_PLAIN_(h, hb, r, rb, id, s) (h, hb, r, rb, id, PLAIN)

// Method lines for operators. An operator (operator+, operator char *) cannot
// lend its name to a bridge function, so its line names the bridge by a
// suffix: KIV_OPERATOR_LINE(X, C, result, declared result, operator, suffix,
// (parameters), (arguments)); "declared result" is empty for a conversion.
// KIV_REAL_ONLY_LINE(X, declaration) declares a virtual of the real class
// alone (no bridge, no handle method).
#define KIV_OPERATOR_LINE(X, C, Ret, RetDecl, op, suffix, params, args) \
  KIV_CAT(KIV_OPL_, X)(C, Ret, RetDecl, op, suffix, params, args)
#define KIV_OPL_KIV_X_HANDLE_DECL(C, Ret, RetDecl, op, suffix, params, args) \
  virtual RetDecl op params const;
#define KIV_OPL_KIV_X_REAL_DECL(C, Ret, RetDecl, op, suffix, params, args) \
  virtual RetDecl op params;
#define KIV_OPL_KIV_X_BRIDGE_DECL(C, Ret, RetDecl, op, suffix, params, args) \
  KIV_API Ret KIV_BRIDGE_NAME(C, suffix) KIV_PREPEND(KivBridgeToObject *kivTarget, params);
#define KIV_OPL_KIV_X_FORWARDER(C, Ret, RetDecl, op, suffix, params, args) \
  RetDecl KIV_C_HANDLE(C)::op params const {                               \
    return KIV_BRIDGE_NAME(C, suffix) KIV_PREPEND(getRealObj(), args);     \
  }
#define KIV_OPL_KIV_X_BRIDGE_BODY(C, Ret, RetDecl, op, suffix, params, args)          \
  Ret KIV_BRIDGE_NAME(C, suffix) KIV_PREPEND(KivBridgeToObject *kivTarget, params) {  \
    return KivBridgeCore::call<KIV_C_HANDLE(C), KIV_C_REAL(C), KIV_C_SHAPE(C), Ret>(  \
        kivTarget, [&](KIV_C_REAL(C) * kivReal) -> Ret { return kivReal->op args; },  \
        [&](KIV_C_HANDLE(C) const *kivHandle) -> Ret { return kivHandle->op args; }); \
  }
#define KIV_OPL_KIV_X_NOTHING(C, Ret, RetDecl, op, suffix, params, args)

#define KIV_REAL_ONLY_LINE(X, ...) KIV_CAT(KIV_ROL_, X)(__VA_ARGS__)
#define KIV_ROL_KIV_X_REAL_DECL(...) __VA_ARGS__
#define KIV_ROL_KIV_X_HANDLE_DECL(...)
#define KIV_ROL_KIV_X_BRIDGE_DECL(...)
#define KIV_ROL_KIV_X_FORWARDER(...)
#define KIV_ROL_KIV_X_BRIDGE_BODY(...)
#define KIV_ROL_KIV_X_NOTHING(...)

// A method line may override a base class's method (a class that routes an
// inherited method to its own bridge); its declaration carries no
// `override`, so clang's consistency warning is off for the list.
#if defined(__clang__)
#define KIV_LIST_BEGIN             \
  _Pragma("clang diagnostic push") \
      _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define KIV_LIST_END _Pragma("clang diagnostic pop")
#else
#define KIV_LIST_BEGIN
#define KIV_LIST_END
#endif

// ---------------------------------------------------------------------------
// Per-class macros.

// Inside the handle class: kind, constructors, boilerplate, methods.
#define KIV_HANDLE_CLASS(H) KIV_HANDLE_CLASS_I(H, H##_CLASS, H##_BRIDGES)
#define KIV_HANDLE_CLASS_I(H, C, LIST)             \
 public:                                           \
  typedef KIV_C_HBASE(C) KivKindBase;              \
  static constexpr long kivKindKey = KIV_C_ID(C);  \
  H();                                             \
  H(KivObject const &other);                       \
  H(H const &other);                               \
  H(KivBridgeToObject *target);                    \
  H(KivDummy *unused, KivDummy *classID);          \
  H &operator=(H const &other);                    \
  KivObject *newBridge() const override;           \
  void freeBridge() override;                      \
  long getActualClassID() const override;          \
  static long getStaticClassID();                  \
  static H *newObject();                           \
  uint32_t const *_kivHandleKind() const override; \
  KIV_LIST_BEGIN LIST(KIV_X_HANDLE_DECL, C) KIV_LIST_END

// After the handle class: the exported bridge functions.
#define KIV_BRIDGE_DECLARE(H) H##_BRIDGES(KIV_X_BRIDGE_DECL, H##_CLASS)

// Inside the implementation class: the eight class functions, the kind, and
// one virtual per method line (KIV_REAL_CLASS_FUNCTIONS leaves the methods
// to the class).
#define KIV_REAL_CLASS(H)     \
  KIV_REAL_CLASS_FUNCTIONS(H) \
  KIV_LIST_BEGIN H##_BRIDGES(KIV_X_REAL_DECL, H##_CLASS) KIV_LIST_END
#define KIV_REAL_CLASS_FUNCTIONS(H) KIV_REAL_CLASS_FUNCTIONS_I(H##_CLASS)
#define KIV_REAL_CLASS_FUNCTIONS_I(C)                      \
 public:                                                   \
  typedef KIV_C_RBASE(C) KivKindBase;                      \
  static constexpr long kivKindKey = KIV_C_ID(C);          \
  long getClassID() override { return KIV_C_ID(C); }       \
  long getActualClassID() override { return KIV_C_ID(C); } \
  static long getStaticClassID() { return KIV_C_ID(C); }   \
  int isBridge() override { return 0; }                    \
  uint32_t const *_kivKindWords() const override { return kivKindWords<KIV_C_REAL(C)>.w; }
// (isBridge, newBridge and the class-scope operators new and delete come
// from KivRObject: every real object uses the library's allocator.)

// In one library source file, with both classes complete: bridge bodies,
// forwarders and the handle's boilerplate.
#define KIV_BRIDGE_DEFINE(H) KIV_BRIDGE_DEFINE_I(H, H##_CLASS, H##_BRIDGES)
#define KIV_BRIDGE_DEFINE_I(H, C, LIST)                                               \
  H::H() : KIV_C_HBASE(C)() {}                                                        \
  H::H(KivObject const &other) : KIV_C_HBASE(C)() { KivBridgeCopyCtor(this, other); } \
  H::H(H const &other) : KIV_C_HBASE(C)() { KivBridgeCopyCtor(this, other); }         \
  H::H(KivBridgeToObject *target) : KIV_C_HBASE(C)(target) {}                         \
  H::H(KivDummy *unused, KivDummy *classID) : KIV_C_HBASE(C)(unused, classID) {}      \
  H &H::operator=(H const &other) {                                                   \
    KivBridgeOperatorAssign(this, other);                                             \
    return *this;                                                                     \
  }                                                                                   \
  KivObject *H::newBridge() const {                                                   \
    H *copy = new H();                                                                \
    if (copy != nullptr) *copy = *this;                                               \
    return copy;                                                                      \
  }                                                                                   \
  void H::freeBridge() {                                                              \
    _destroy();                                                                       \
    delete this;                                                                      \
  }                                                                                   \
  long H::getActualClassID() const { return KIV_C_ID(C); }                            \
  long H::getStaticClassID() { return KIV_C_ID(C); }                                  \
  H *H::newObject() { return new H(); }                                               \
  uint32_t const *H::_kivHandleKind() const { return kivKindWords<H>.w; }             \
  LIST(KIV_X_FORWARDER, C)                                                            \
  LIST(KIV_X_BRIDGE_BODY, C)

#endif
