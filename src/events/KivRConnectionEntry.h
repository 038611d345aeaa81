// KivRConnectionEntry: the real object of a KivConnectionEntry. Beside the
// entry's four fields it keeps the pool's use stamp, the order in which
// idle entries are evicted from a full pool.
#ifndef KIV_EVENTS_KIVRCONNECTIONENTRY_H
#define KIV_EVENTS_KIVRCONNECTIONENTRY_H

#include <KivConnectionEntry.h>
#include <KivString.h>
#include <KivTCPStream.h>

#include <cstdint>

class KivRConnectionEntry : public KivRObject {
  KIV_REAL_CLASS(KivConnectionEntry)

 public:
  KivRConnectionEntry();
  KivRConnectionEntry(KivRConnectionEntry const &) = delete;
  KivRConnectionEntry &operator=(KivRConnectionEntry const &) = delete;
  ~KivRConnectionEntry() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;

  // The pool's use stamp (read and written under the pool's mutex).
  uint64_t _lastUse;

 private:
  int32_t _ipp;
  KivString _ipa;
  KivTCPStream _stream;
  int32_t _inUse;
};

// Registers the entry's prototype (a local class: never built from XML).
KIV_INTERNAL void kivConnectionEntryClassRegister();

#endif
