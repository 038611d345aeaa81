// KivXMLStack: the growable arrays of the XML readers (open nodes,
// declarations, paths, runs of text), on the library's heap.
#ifndef KIV_XML_KIVXMLPARSERSTACK_H
#define KIV_XML_KIVXMLPARSERSTACK_H

#include <KivMemory.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// A growable array of plain values on the library's heap. push and append
// answer false (nothing changed) when memory runs out.
template <class T>
class KivXMLStack {
 public:
  KivXMLStack() = default;
  KivXMLStack(KivXMLStack const &) = delete;
  KivXMLStack &operator=(KivXMLStack const &) = delete;
  ~KivXMLStack() { kivFree(_items); }

  size_t size() const { return _size; }
  T *data() const { return _items; }
  T &operator[](size_t i) const { return _items[i]; }
  T &top() const { return _items[_size - 1]; }
  void pop() { --_size; }
  void truncate(size_t n) { _size = n; }
  // Empties the array and gives its memory back.
  void release() {
    kivFree(_items);
    _items = nullptr;
    _size = _capacity = 0;
  }
  bool push(T const &v) { return append(&v, 1); }
  bool append(T const *v, size_t n) {
    if (n == 0) return true;
    if (n > _capacity - _size && !_grow(n)) return false;
    std::memcpy(static_cast<void *>(_items + _size), v, n * sizeof(T));
    _size += n;
    return true;
  }

 private:
  bool _grow(size_t n) {
    size_t want = _capacity < 16 ? 16 : _capacity;
    while (want - _size < n) {
      if (want > SIZE_MAX / 2 / sizeof(T)) return false;
      want *= 2;
    }
    T *items = static_cast<T *>(kivAlloc(want * sizeof(T)));
    if (items == nullptr) return false;
    if (_size != 0) std::memcpy(static_cast<void *>(items), _items, _size * sizeof(T));
    kivFree(_items);
    _items = items;
    _capacity = want;
    return true;
  }

  T *_items = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
};

#endif
