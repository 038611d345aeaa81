// KivRDateFields: the real object of a field set: a native record, as the
// caller set it, and the zone in which it is local time.
#ifndef KIV_DATETIME_KIVRDATEFIELDS_H
#define KIV_DATETIME_KIVRDATEFIELDS_H

#include <KivDate.h>
#include <KivDateFields.h>
#include <KivTimeZone.h>

#include "native/_KivDate.h"

class KivRDateFields : public KivRObject {
  KIV_REAL_CLASS(KivDateFields)

 public:
  KivRDateFields();
  KivRDateFields(KivRDateFields const &) = delete;
  KivRDateFields &operator=(KivRDateFields const &) = delete;

  KivObject createAnother() override;
  KivString toString() override;

  // The sign of the other's instant minus this one's; -1 when other is no
  // field set or a date cannot be made.
  long compareTo(KivDateFields const &other);
  _KivDateRec *getDatim() { return &_date; }

 private:
  // A new date of the record read as local time in the zone.
  KivDate instant();

  _KivDateRec _date;
  KivTimeZone _zone;
};

#endif
