// Time zones: the fields, their native rule and back, daylight saving of a
// date, and the process's list of zones with its default.
#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/KivSlots.h"
#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "datetime/KivRDateFields.h"
#include "datetime/KivRDateFormat.h"
#include "datetime/KivRTimeZone.h"
#include "native/_KivDate.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"

// Keeps a zone's offset, savings, names and change rules as plain fields and turns them into a
// native rule when one is asked for. Setters of rule fields mark the present rule stale,
// getTimezone rebuilds and swaps it, and set goes the other way, from a native rule to the fields.
// The static methods work on the process's zone list, whose element 0 is the default: getDefault
// fills an empty list from the configuration or else the system. The list is read and changed
// under kivLockTimezones. Offsets and savings are milliseconds in the fields, seconds in the
// native rule.
KIV_BRIDGE_DEFINE(KivTimeZone)

// ---------------------------------------------------------------------------
// Life.

KivRTimeZone::KivRTimeZone()
    : _rule(0),
      _stale(0),
      _start{0, 0, 0, 0},
      _startYear(0),
      _end{0, 0, 0, 0},
      _offset(0),
      _savings(0),
      _id(""),
      _dstName("") {}

KivRTimeZone::~KivRTimeZone() {
  KivMemHandle rule = _rule.load(std::memory_order_acquire);
  if (rule != 0) _KivMMFreeLocked(&rule, __FILE__, __LINE__);
}

KivObject KivRTimeZone::createAnother() { return KivObject(new KivRTimeZone()); }
KivString KivRTimeZone::toString() { return _id; }

std::string kivDateNarrowText(KivString const &s) {
  long const n = s.length();
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) s.getBytes(0, n, reinterpret_cast<signed char *>(&out[0]), 0);
  return out;
}

KivMemHandle kivTimeZoneRule(KivObject const &zone) {
  KivRTimeZone *real = kivDOMReal<KivRTimeZone>(zone);
  return real != nullptr ? real->getTimezone() : 0;
}

// ---------------------------------------------------------------------------
// Fields.

KivString KivRTimeZone::getDSTName() { return _dstName; }
long KivRTimeZone::getDSTSavings() { return _savings; }
KivString KivRTimeZone::getID() { return _id; }
long KivRTimeZone::getOffset() { return _offset; }
// The names and the ID are not part of the native rule, so their setters leave it valid.
void KivRTimeZone::setDSTName(KivString const &name) { _dstName = name; }
void KivRTimeZone::setID(KivString const &id) { _id = id; }

void KivRTimeZone::setDSTSavings(long savings) {
  _savings = static_cast<int32_t>(savings);
  invalidate();
}

void KivRTimeZone::setOffset(long offset) {
  _offset = static_cast<int32_t>(offset);
  invalidate();
}

void KivRTimeZone::setStartYear(long year) {
  _startYear = static_cast<int32_t>(year);
  invalidate();
}

void KivRTimeZone::setRule(Change *change, long month, long week, long day, long time) {
  change->month = static_cast<int32_t>(month);
  change->week = static_cast<int32_t>(week);
  change->day = static_cast<int32_t>(day);
  change->time = static_cast<int32_t>(time);
  invalidate();
}

void KivRTimeZone::setStartRule(long month, long week, long day, long time, int negate) {
  setRule(&_start, month, week, negate != 0 ? -day : day, time);
}
void KivRTimeZone::setStartRule(long month, long week, long day, long time) {
  setRule(&_start, month, week, day, time);
}
void KivRTimeZone::setStartRule(long month, long day, long time) {
  setRule(&_start, month, 0, day, time);
}
void KivRTimeZone::setEndRule(long month, long week, long day, long time, int negate) {
  setRule(&_end, month, week, negate != 0 ? -day : day, time);
}
void KivRTimeZone::setEndRule(long month, long week, long day, long time) {
  setRule(&_end, month, week, day, time);
}
void KivRTimeZone::setEndRule(long month, long day, long time) {
  setRule(&_end, month, 0, day, time);
}

// ---------------------------------------------------------------------------
// The native rule.

namespace {

// A weekday rule's week: 5 for the last.
int nativeWeek(int32_t week) { return week < 0 ? 5 : week; }
// A weekday rule's weekday (0 = Sunday) from a day 1 = Sunday; a negated
// day names the same weekday.
int nativeWeekday(int32_t day) { return std::abs(day) - 1; }
// A fixed-day rule's day: a negative d stands for 1 - d.
int nativeDay(int32_t day) { return day < 0 ? 1 - day : day; }
int32_t zeroMarked(int32_t v) { return v == KIV_ZONE_ZERO_MARK ? 0 : v; }

}  // namespace

// Answers the native call's result, 0 on success. The start's week alone picks the form for both
// changes, so the two must be set in the same form. Milliseconds become seconds: savings of
// 3600000 are passed as 3600, an offset of -18000000 as -18000. A start month after the end month,
// such as 9 and 2, sets southern: daylight time then runs over the turn of the year.
long KivRTimeZone::buildRule(KivMemHandle *out) {
  int32_t const shift = _savings / 1000, offset = _offset / 1000;
  int32_t const southern = _start.month > _end.month ? 1 : 0;
  if (_start.week != 0)
    return _KivDateMakeZoneRuleEx(nativeWeekday(_start.day), nativeWeek(_start.week), _start.month,
                                  nativeWeekday(_end.day), nativeWeek(_end.week), _end.month, shift,
                                  offset, southern, out);
  return _KivDateMakeZoneRule(nativeDay(_start.day), _start.month, nativeDay(_end.day), _end.month,
                              shift, offset, southern, out);
}

// The present handle becomes the stale mark and is not freed here; getTimezone frees it once a new
// rule is in place. Before the first build both words are 0, which getTimezone also takes as a
// need to build.
void KivRTimeZone::invalidate() {
  _stale.store(_rule.load(std::memory_order_relaxed), std::memory_order_release);
}

KivMemHandle KivRTimeZone::getTimezone() {
  KivMemHandle current = _rule.load(std::memory_order_acquire);
  if (current != 0 && current != _stale.load(std::memory_order_acquire)) return current;
  KivMemHandle built = 0;
  // On failure the stale rule stays in place and stays marked, so the next call tries again.
  if (buildRule(&built) != 0) return 0;
  // Succeeds if the rule is still the one read above. The old memory is freed after the swap, so
  // the new handle differs from the stale mark and the next call takes it as valid. On failure the
  // exchange loads the winner's handle into current, which the last line returns.
  if (_rule.compare_exchange_strong(current, built, std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
    if (current != 0) _KivMMFreeLocked(&current, __FILE__, __LINE__);
    return built;
  }
  _KivMMFreeLocked(&built, __FILE__, __LINE__);  // another build came first
  return current;
}

void KivRTimeZone::set(KivMemHandle rule) {
  int sDay = 0, sWeekday = 0, sWeek = 0, sMonth = 0, eDay = 0, eWeekday = 0, eWeek = 0, eMonth = 0;
  int32_t shift = 0, offset = 0, further = 0, kind = 0;
  if (rule == 0 || _KivDateGetZoneRule(rule, &sDay, &sWeekday, &sWeek, &sMonth, &eDay, &eWeekday,
                                       &eWeek, &eMonth, &shift, &offset, &further, &kind) != 0)
    return;
  KivMemHandle copy = 0;
  // The copy is made before a field is touched, so a failure here leaves the zone as it was.
  if (_KivMMDup(rule, &copy, __FILE__, __LINE__) != 0) return;
  if (kind == KIV_ZONE_RULE_NTH_WEEKDAY) {
    // Native weekdays count from 0 for Sunday, the fields from 1, and native week 5 (the last) is
    // -1 in the fields: weekday 0 in week 5 becomes day 1, week -1. buildRule turns this back.
    _start.day = sWeekday + 1;
    _start.week = sWeek == 5 ? -1 : sWeek;
    _end.day = eWeekday + 1;
    _end.week = eWeek == 5 ? -1 : eWeek;
  } else {
    _start.day = sDay;
    _start.week = 0;
    _end.day = eDay;
    _end.week = 0;
  }
  _start.month = sMonth;
  _end.month = eMonth;
  _savings = zeroMarked(shift) * 1000;
  _offset = zeroMarked(offset) * 1000;
  // With the mark at 0 the loaded copy counts as valid, and getTimezone returns it without a
  // build.
  _stale.store(0, std::memory_order_relaxed);
  KivMemHandle old = _rule.exchange(copy, std::memory_order_acq_rel);
  if (old != 0) _KivMMFreeLocked(&old, __FILE__, __LINE__);
}

// Compares month and day, not the time of day, so the start day and the end day both count as
// daylight time in full. The answer is also 0 for an empty date and for a rule that cannot be
// built or read.
int KivRTimeZone::inDaylightTime(KivDate const &date) {
  KivRDate *d = kivDOMReal<KivRDate>(date);
  if (d == nullptr) return 0;
  KivMemHandle const rule = getTimezone();
  int sDay = 0, sWeekday = 0, sWeek = 0, sMonth = 0, eDay = 0, eWeekday = 0, eWeek = 0, eMonth = 0;
  int32_t kind = 0;
  if (rule == 0 || _KivDateGetZoneRule(rule, &sDay, &sWeekday, &sWeek, &sMonth, &eDay, &eWeekday,
                                       &eWeek, &eMonth, nullptr, nullptr, nullptr, &kind) != 0)
    return 0;
  _KivDateRec const r = *d->getDatim();
  if (kind == KIV_ZONE_RULE_NTH_WEEKDAY) {
    sDay = _KivDateNthWeekday(sMonth + 1, r.year, sWeekday, sWeek);
    eDay = _KivDateNthWeekday(eMonth + 1, r.year, eWeekday, eWeek);
  }
  int const m = r.month, dd = r.day;
  bool const fromStart = m > sMonth || (m == sMonth && dd >= sDay);
  bool const toEnd = m < eMonth || (m == eMonth && dd <= eDay);
  // When the start month is later than the end month the span crosses New Year, so one side is
  // enough: with months 9 and 2, month 11 passes by the start, month 1 by the end, and month 5 by
  // neither.
  if (sMonth > eMonth) return fromStart || toEnd ? 1 : 0;
  return fromStart && toEnd ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The process list.

namespace {

bool sameID(KivString const &a, KivString const &b) {
  return a.getRealObj() != nullptr && b.getRealObj() != nullptr && a.compareTo(b) == 0;
}

KivString textOf(KivDOMElement &parent, char const *name, bool *found) {
  KivDOMElement child = kivElementChild(parent, KivString(name));
  KivString text("");
  *found = child.getRealObj() != nullptr;
  if (*found) kivElementText(child, &text);
  return text;
}

long integerOf(KivDOMElement &parent, char const *name, bool *found) {
  KivDOMElement child = kivElementChild(parent, KivString(name));
  long value = 0;
  *found = child.getRealObj() != nullptr;
  if (*found && !kivElementInteger(child, &value)) value = 0;
  return value;
}

// One rule of the configuration: "<prefix>Month", "<prefix>WeekOfMonth",
// "<prefix>Day" and "<prefix>Time"; false when none is present.
bool configuredChange(KivDOMElement &e, std::string const &prefix, long v[4]) {
  // A missing part counts as 0, so one present part sets a whole change; without a week it takes
  // the fixed-day form.
  bool any = false, found = false;
  v[0] = integerOf(e, (prefix + "Month").c_str(), &found);
  any |= found;
  v[1] = integerOf(e, (prefix + "WeekOfMonth").c_str(), &found);
  any |= found;
  v[2] = integerOf(e, (prefix + "Day").c_str(), &found);
  any |= found;
  v[3] = KivTimeZone::getTime(textOf(e, (prefix + "Time").c_str(), &found));
  any |= found;
  return any;
}

void fillFromConfiguration(KivTimeZone &zone, KivDOMElement &e) {
  bool found = false;
  KivString text = textOf(e, "Id", &found);
  if (found) zone.setID(text);
  text = textOf(e, "Offset", &found);
  if (found) zone.setOffset(KivTimeZone::getTime(text));
  text = textOf(e, "DaylightAbbreviation", &found);
  if (found) zone.setDSTName(text);
  text = textOf(e, "DstSavings", &found);
  if (found) zone.setDSTSavings(KivTimeZone::getTime(text));
  long v[4];
  if (configuredChange(e, "Start", v)) zone.setStartRule(v[0], v[1], v[2], v[3]);
  if (configuredChange(e, "End", v)) zone.setEndRule(v[0], v[1], v[2], v[3]);
}

// A change of the system's zone as a start or end rule. A weekday change
// beside a fixed-day one becomes a fixed day of this year (the native rule
// has no mixed form).
void systemChange(_KivDateZoneChange const &c, bool fixed, int year, long v[4]) {
  v[0] = c.month - 1;
  if (c.week != 0 && !fixed) {
    v[1] = c.week == 5 ? -1 : c.week;
    v[2] = c.weekday + 1;
  } else {
    v[1] = 0;
    v[2] = c.week != 0 ? _KivDateNthWeekday(c.month, year, c.weekday, c.week) : c.day;
  }
  v[3] = static_cast<long>(c.time) * 1000;
}

void fillFromSystem(KivTimeZone &zone) {
  _KivDateZoneInfo info;
  if (kivDateSystemZone(&info) != 0) return;  // the zone keeps its defaults
  zone.setID(KivString(info.standardName));
  zone.setDSTName(KivString(info.daylightName));
  zone.setOffset(static_cast<long>(info.offset) * 1000);
  // Start month 0 means a zone without daylight time: savings and both changes stay 0.
  if (info.start.month == 0) return;
  zone.setDSTSavings(static_cast<long>(info.savings) * 1000);
  // buildRule takes one form for both changes, so if one is by weekday and the other by day, both
  // are set as fixed days.
  bool const mixed = (info.start.week == 0) != (info.end.week == 0);
  _KivDateRec now;
  _KivDateGetLocal(&now);
  long v[4];
  systemChange(info.start, mixed, now.year, v);
  zone.setStartRule(v[0], v[1], v[2], v[3]);
  systemChange(info.end, mixed, now.year, v);
  zone.setEndRule(v[0], v[1], v[2], v[3]);
}

KivTimeZone newZone() { return KivTimeZone(KivFactory::getObjectStatic(kivClassTimeZone, 0, 0L)); }

}  // namespace

KivTimeZone KivTimeZone::getDefault() {
  KivArray list = KivProcess::getTimezones();
  {
    kiv::NumberedLock lock(kivLockTimezones);
    if (list.size() > 0) return KivTimeZone(list.at(0));
  }
  // Built unlocked: the factory and the configuration take their own locks.
  KivTimeZone zone = newZone();
  if (zone.getRealObj() == nullptr) return zone;
  KivDOMNode node = KivProcess::getTimezone();
  KivDOMElement configured(node);
  if (configured.getRealObj() != nullptr && kivNodeIsElement(node))
    fillFromConfiguration(zone, configured);
  else
    fillFromSystem(zone);
  // Two threads can both get here with a zone of their own. The second look under the lock lets
  // the first one win; the other's zone is dropped and both callers share one default.
  kiv::NumberedLock lock(kivLockTimezones);
  if (list.size() > 0) return KivTimeZone(list.at(0));  // another thread came first
  list.addElement(zone);
  return zone;
}

// Puts zone at element 0 and keeps the old default further down. With zones A, B, C and C as the
// new default: A is not listed after element 0, so it is appended (A, B, C, A); the C at index 2
// is removed (A, B, A); element 0 becomes C (C, B, A). An empty zone changes nothing.
void KivTimeZone::setDefault(KivTimeZone const &zone) {
  if (zone.getRealObj() == nullptr) return;
  KivArray list = KivProcess::getTimezones();
  kiv::NumberedLock lock(kivLockTimezones);
  long const size = list.size();
  if (size == 0) {
    list.addElement(zone);
    return;
  }
  KivTimeZone current(list.at(0));
  KivString const currentID = current.getID();
  bool listed = false;
  for (long i = 1; i < size && !listed; ++i)
    listed = sameID(KivTimeZone(list.at(i)).getID(), currentID);
  if (!listed) list.addElement(current);
  KivString const id = zone.getID();
  for (long i = 1; i < size; ++i) {
    if (sameID(KivTimeZone(list.at(i)).getID(), id)) {
      list.remove(i);
      break;
    }
  }
  list.put(0, zone);
}

// The search starts at element 0, so the default wins over a later zone of the same ID. It does
// not build a default: while the list is empty the answer is an empty handle.
KivTimeZone KivTimeZone::getTimeZone(KivString const &id) {
  KivArray list = KivProcess::getTimezones();
  kiv::NumberedLock lock(kivLockTimezones);
  long const size = list.size();
  for (long i = 0; i < size; ++i) {
    KivTimeZone zone(list.at(i));
    if (sameID(zone.getID(), id)) return zone;
  }
  return KivTimeZone();
}

namespace {

KivArray listedIDs(bool filter, long offset) {
  KivArray ids(KivFactory::getObjectStatic(kivClassArray, 0, 0L));
  KivArray list = KivProcess::getTimezones();
  kiv::NumberedLock lock(kivLockTimezones);
  long const size = list.size();
  for (long i = 0; i < size; ++i) {
    KivTimeZone zone(list.at(i));
    if (!filter || zone.getOffset() == offset) ids.addElement(zone.getID());
  }
  return ids;
}

}  // namespace

KivArray KivTimeZone::getAvailableIDs() { return listedIDs(false, 0); }
KivArray KivTimeZone::getAvailableIDs(long offset) { return listedIDs(true, offset); }

// Reads hours and minutes with an optional sign into milliseconds: "-05:30" gives 5 * 60 + 30 =
// 330 minutes, times 60000 is 19800000, negated at the end. A text without digits, the empty one
// included, gives 0.
long KivTimeZone::getTime(KivString const &text) {
  std::string const s = kivDateNarrowText(text);
  bool negative = false, inMinutes = false;
  int hours = 0, minutes = 0, hourDigits = 0, minuteDigits = 0;
  for (char c : s) {
    if (c == '+') continue;
    if (c == '-') {
      negative = true;
      continue;
    }
    if (c == ':') {
      // A second colon ends the reading, so seconds are ignored: "02:00:30" is two hours.
      if (inMinutes) break;
      inMinutes = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // A third digit without a colon starts the minutes, so "0530" reads like "05:30".
    if (!inMinutes && hourDigits == 2) inMinutes = true;
    if (!inMinutes) {
      hours = hours * 10 + (c - '0');
      ++hourDigits;
    } else {
      if (minuteDigits == 2) break;
      minutes = minutes * 10 + (c - '0');
      ++minuteDigits;
    }
  }
  long const value = (static_cast<long>(hours) * 60 + minutes) * 60000;
  return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// Registration.

void kivDateZoneClassesRegister() {
  // newZone asks the factory for a time zone by class, so this must run before the first
  // getDefault.
  KivFactory::registerInternalClass(new KivTimeZone(), new KivRTimeZone());
  KivFactory::registerInternalClass(new KivDateFields(), new KivRDateFields());
  KivFactory::registerInternalClass(new KivDateFormat(), new KivRDateFormat());
}
