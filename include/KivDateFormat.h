// KivDateFormat: writes dates as text and reads text into dates by a
// pattern of letters, each repeated to give a width or a style (default
// "yyyy-MM-dd'THH:mm:ssZ"). With a time zone the text is local time in that
// zone; without one, universal time.
//
// Codes: y (yy: two digits, else four, blank-padded), M (M, MM number;
// MMM short name; longer: name), d day, D day of year, E (EEE short day
// name, else the name), F weekday (0 = Sunday), W day of month modulo 7,
// w ISO week, H hour 0-23, k hour + 1, K hour 0-11, h hour 0-12, m, s,
// S milliseconds (three digits at least, blank-padded to the run), a am/pm,
// Z the offset "+hh:mm" (nothing at offset 0, "Z" without a zone), z the
// zone's ID, ' the next pattern character literally. Numbers have at least
// the run's digits. Any other character writes itself once. Text is cut to
// 255 characters: a piece that no longer fits is left out. Names are
// English, whatever the C locale; the result of an empty pattern or of an
// argument that is no date is " ".
//
// Reading takes a run's width of text for a number; a width shorter than
// the written one goes on over digits up to it (y 4, D and S 3, F and W 1,
// the others 2), blanks before the first digit are skipped. Names match
// ignoring ASCII case (an unknown name gives index 0). am/pm applies after
// the walk; k reads the hour - 1. Z reads "+hh[:]mm" into a new fixed zone
// that becomes the format's zone; z looks its ID up in the process list.
// A number out of range (month above 12, day above 31, hour above 23,
// minute or second above 59, milliseconds above 999, a year above 65535,
// an offset above 23:59, a negative value) gives the cleared date; nothing
// reads past the text's end. An empty text or pattern gives an empty handle.
//
// The null object answers 0 and empty handles. Nothing locks: a format
// shared between threads is guarded by its users (parse changes its zone).
#ifndef KIV_KIVDATEFORMAT_H
#define KIV_KIVDATEFORMAT_H

#include <KivObject.h>

class KivDate;
class KivString;
class KivTimeZone;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDateFormat_CLASS \
  (KivDateFormat, KivObject, KivRDateFormat, KivRObject, kivClassDateFormat, PLAIN)
#define KivDateFormat_BRIDGES(X, C)                               \
  X(C, void, applyPattern, (KivString const &pattern), (pattern)) \
  X(C, KivString, format, (KivDate const &date), (date))          \
  X(C, KivDate, parse, (KivString const &text), (text))           \
  X(C, void, setTimeZone, (KivTimeZone const &zone), (zone))

class KIV_API KivDateFormat : public KivObject {
  KIV_HANDLE_CLASS(KivDateFormat)
};

KIV_BRIDGE_DECLARE(KivDateFormat)

#endif
