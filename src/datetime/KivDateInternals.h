// What the date classes share inside the library: the start-up
// registration and a test seam of the boundaries.
#ifndef KIV_DATETIME_KIVDATEINTERNALS_H
#define KIV_DATETIME_KIVDATEINTERNALS_H

#include <KivAPI.h>

#include <cstdint>

struct _KivDateRec;

// Registers the prototypes of the date classes with the factory. Start-up
// calls it once, after the node classes.
KIV_INTERNAL void kivDateClassesRegister();
// The same for the time-zone, date-field and date-format classes (part of
// kivDateClassesRegister).
KIV_INTERNAL void kivDateZoneClassesRegister();

// Test seam: while code is not 0, every boundary of every date fails with
// that code, as when the date's zone rule cannot be locked. 0 restores the
// native steps.
KIV_INTERNAL void kivDateSetBoundaryFailure(long code);

// Proleptic Gregorian calendar steps that the date classes share: the day
// count from 1970-01-01 of year-month-day (month 1 to 12, a day past the
// month's end counts on), and the date and time of any signed count of
// seconds since 1970 written into a record (its milliseconds stay).
KIV_INTERNAL int64_t kivDateDaysFromCivil(int64_t year, int64_t month, int64_t day);
KIV_INTERNAL void kivDateRecordFromSeconds(int64_t seconds, _KivDateRec *record);

#endif
