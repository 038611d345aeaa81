// The C event behind the C interface's kivCEvent pointers, and the table of
// live C events against which every pointer from a caller is checked.
#ifndef KIV_CAPI_KIVCEVENT_H
#define KIV_CAPI_KIVCEVENT_H

#include <KivAPI.h>
#include <KivBinary.h>
#include <KivC.h>

#include <cstddef>
#include <new>

// A request stream and a response stream, two memory blobs made with the
// event. Allocated by the library's allocator; its destructor releases the
// output, then the input.
struct kivCEvent {
  kivCEvent();
  virtual ~kivCEvent();
  kivCEvent(kivCEvent const &) = delete;
  kivCEvent &operator=(kivCEvent const &) = delete;
  static void *operator new(std::size_t size, std::nothrow_t const &) noexcept;
  static void operator delete(void *p) noexcept;

  KivBinary input;
  KivBinary output;
};

// True while the library is started (between a first init and the last
// destroy): C events are made only then.
KIV_INTERNAL bool kivCEventLibraryRunning();
// The live table: add answers false when there is no room (the event is not
// entered); remove answers whether the event was live (and removes it).
KIV_INTERNAL bool kivCEventAdd(kivCEvent *event);
KIV_INTERNAL bool kivCEventRemove(kivCEvent *event);
KIV_INTERNAL bool kivCEventIsLive(kivCEvent const *event);
// True for the input or the output stream of a live C event.
KIV_INTERNAL bool kivCEventIsLiveStream(KivIOStream const *stream);

#endif
