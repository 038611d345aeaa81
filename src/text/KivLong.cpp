// Boxed 64-bit integers and their parser.
#include <KivString.h>

#include "text/KivRLong.h"

KivObject KivRLong::createAnother() { return KivObject(new KivRLong()); }
int KivRLong::equals(KivObject const &) { return 0; }
KivString KivRLong::toString() { return KivString::valueOf(static_cast<long long>(_value)); }

long long KivRLong::longValue() { return _value; }
void KivRLong::set(long long v) { _value = v; }

KivLong KivLong::valueOf(KivString const &text) {
  long n = text.length();
  uint64_t sum = 0, multiplier = 10;
  bool negative = false;
  for (long i = 0; i < n; ++i) {
    unsigned short c = text.charAt(i);
    if (c == '-') {
      negative = true;
      continue;
    }
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (multiplier == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (multiplier == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    sum = sum * multiplier + digit;
    if (c == '0' && i + 1 < n) {
      unsigned short next = text.charAt(i + 1);
      if (next == 'x' || next == 'X') {
        multiplier = 16;
        ++i;
      }
    }
  }
  KivRLong *object = new KivRLong();
  if (object == nullptr) return KivLong();
  object->set(static_cast<long long>(negative ? 0 - sum : sum));
  return KivLong(static_cast<KivBridgeToObject *>(object));
}

KIV_BRIDGE_DEFINE(KivLong)
