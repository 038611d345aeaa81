// KivRDate: the real object of a date.
//
// The record is always universal time. The zone rule (a memory handle of a
// native zone rule, 0 for none) is the fixed offset the date was read with,
// or the zone given to _setDate; the date owns it and frees it when it is
// cleared or destroyed. The no-zone flag marks a text read with a time but
// without a zone designator; the extended flag the form with separators.
// A date is never copied as an object (cloneNode makes a new one with its
// own copy of the rule).
#ifndef KIV_DATETIME_KIVRDATE_H
#define KIV_DATETIME_KIVRDATE_H

#include <KivDate.h>

#include <cstdint>

#include "native/_KivDate.h"
#include "xml/KivRDOMElement.h"

class KivRDate : public KivRDOMElement {
  KIV_REAL_CLASS(KivDate)

 public:
  KivRDate();
  explicit KivRDate(KivString const &name);
  ~KivRDate() override;
  KivRDate(KivRDate const &) = delete;
  KivRDate &operator=(KivRDate const &) = delete;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  int equals(KivObject const &other) override;
  KivString toString() override;
  KivDOMNode cloneNode(int deep) override;
  // Prints the date as its toString text at the writer's element probe and
  // content steps; the writer writes the rest of the element.
  int serializeAsXML(KivDOMWriter &writer) override;
  // Reads the date's text content (the text the date was written with)
  // as setTime does and drops the text node, then ends as an element.
  void _endFromXML(long flags, KivXMLParser &parser) override;

  // Clears the date, then takes date's fields (checked as text reading
  // checks them: day 0 is 1, another field out of range leaves the cleared
  // date). With a rule (*rule not 0), the fields are local time in that
  // zone: the date keeps its own copy of the rule and holds the instant in
  // universal time. A record of year 0 (a time of day) keeps its fields and
  // takes no rule; hour 24 has no next day there and leaves the cleared
  // date. Either pointer may be null.
  void _setDate(_KivDateRec const *date, KivMemHandle const *rule);

 private:
  // Record all zeros, rule freed, no-zone flag 0, extended flag 1.
  void clearTimezone();
  // Turns the record, local time in the rule's zone, into universal time;
  // false (record unchanged) when the rule cannot be read.
  bool adjustTime();
  // One boundary: the native step on this date's seconds through its rule.
  KivDate boundary(long (*step)(KivMemHandle, uint32_t *), char const *method);
  void reportBoundaryFailure(char const *method);

  _KivDateRec _date;
  KivMemHandle _rule;
  int32_t _noZone;
  int32_t _extended;
};

#endif
