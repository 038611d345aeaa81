// KivRDateFormat: the real object of a date format: its pattern and the
// zone in which its text is local time. Strings do not change, so the
// pattern's 8-bit text is taken once, when the pattern is applied.
#ifndef KIV_DATETIME_KIVRDATEFORMAT_H
#define KIV_DATETIME_KIVRDATEFORMAT_H

#include <KivDate.h>
#include <KivDateFormat.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <string>

class KivRDateFormat : public KivRObject {
  KIV_REAL_CLASS(KivDateFormat)

 public:
  KivRDateFormat();
  KivRDateFormat(KivRDateFormat const &) = delete;
  KivRDateFormat &operator=(KivRDateFormat const &) = delete;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  // The pattern.
  KivString toString() override;

 private:
  KivString _pattern;
  std::string _patternText;  // the pattern as 8-bit text
  KivTimeZone _zone;
};

#endif
