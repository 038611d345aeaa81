// The table of live C events: every event and stream pointer that a C
// caller hands in is looked up here before it is used, so a null, freed or
// foreign pointer reaches nothing.
#include "capi/KivCEvent.h"

#include <KivProcess.h>

#include <mutex>
#include <unordered_map>

namespace {

// Keys: each live event and its two streams; values: the event.
struct LiveTable {
  std::mutex mutex;
  std::unordered_map<void const *, kivCEvent *> entries;
};

// Made once and kept to the process's end (C events may be freed by a
// caller's exit code after static destructors would have run).
LiveTable &table() {
  static LiveTable *t = new LiveTable();
  return *t;
}

}  // namespace

bool kivCEventLibraryRunning() { return KivProcess::getProcessID() != 0; }

bool kivCEventAdd(kivCEvent *event) {
  LiveTable &t = table();
  std::lock_guard<std::mutex> g(t.mutex);
  try {
    t.entries.emplace(event, event);
    t.entries.emplace(static_cast<KivIOStream const *>(&event->input), event);
    t.entries.emplace(static_cast<KivIOStream const *>(&event->output), event);
  } catch (std::bad_alloc const &) {
    t.entries.erase(event);
    t.entries.erase(static_cast<KivIOStream const *>(&event->input));
    t.entries.erase(static_cast<KivIOStream const *>(&event->output));
    return false;
  }
  return true;
}

bool kivCEventRemove(kivCEvent *event) {
  LiveTable &t = table();
  std::lock_guard<std::mutex> g(t.mutex);
  auto found = t.entries.find(event);
  if (found == t.entries.end() || found->second != event) return false;
  t.entries.erase(found);
  t.entries.erase(static_cast<KivIOStream const *>(&event->input));
  t.entries.erase(static_cast<KivIOStream const *>(&event->output));
  return true;
}

bool kivCEventIsLive(kivCEvent const *event) {
  if (event == nullptr) return false;
  LiveTable &t = table();
  std::lock_guard<std::mutex> g(t.mutex);
  auto found = t.entries.find(event);
  return found != t.entries.end() && found->second == event;
}

bool kivCEventIsLiveStream(KivIOStream const *stream) {
  if (stream == nullptr) return false;
  LiveTable &t = table();
  std::lock_guard<std::mutex> g(t.mutex);
  auto found = t.entries.find(stream);
  return found != t.entries.end() && static_cast<void const *>(found->second) != stream;
}
