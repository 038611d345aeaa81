// Boxed 32-bit integers and their parsers.
#include <KivCharacter.h>
#include <KivString.h>

#include "text/KivRInteger.h"

KivObject KivRInteger::createAnother() { return KivObject(new KivRInteger()); }
int KivRInteger::equals(KivObject const &) { return 0; }
KivString KivRInteger::toString() { return KivString::valueOf(static_cast<long>(_value)); }

long KivRInteger::intValue() { return _value; }
void KivRInteger::set(long v) { _value = static_cast<int32_t>(static_cast<uint32_t>(v)); }

long KivInteger::MIN_INT_VALUE() { return INT32_MIN; }
long KivInteger::MAX_INT_VALUE() { return INT32_MAX; }

namespace {

KivInteger newInteger(uint32_t value) {
  KivRInteger *object = new KivRInteger();
  if (object == nullptr) return KivInteger();
  object->set(static_cast<long>(static_cast<int32_t>(value)));
  return KivInteger(static_cast<KivBridgeToObject *>(object));
}

bool isCSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Unsigned decimal reading of at most the first 20 characters (their low
// bytes), wrapping modulo 2^32; a '-' negates modulo 2^32.
KivInteger KivInteger::valueOf(KivString const &text) {
  long n = text.length();
  if (n > 20) n = 20;
  unsigned char bytes[21];
  for (long i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(text.charAt(i) & 0xFF);
  bytes[n] = 0;
  long i = 0;
  while (isCSpace(bytes[i])) ++i;
  bool negative = false;
  if (bytes[i] == '+' || bytes[i] == '-') negative = bytes[i++] == '-';
  uint32_t value = 0;
  for (; bytes[i] >= '0' && bytes[i] <= '9'; ++i) value = value * 10u + (bytes[i] - '0');
  return newInteger(negative ? 0u - value : value);
}

// The value is built negatively, as -d0 * radix^k - d1 * ... in wrapping
// 32-bit arithmetic, and negated at the end unless the text began with '-'.
KivInteger KivInteger::valueOf(KivString const &text, long radix) {
  long n = text.length();
  uint32_t sum = 0;
  long i = 0;
  bool negative = false;
  if (n > 0 && text.charAt(0) == '-') {
    negative = true;
    i = 1;
  }
  for (; i < n; ++i) {
    long d = KivCharacter::digit(text.charAt(i), radix);
    if (d < 0) break;
    sum = sum * static_cast<uint32_t>(radix) - static_cast<uint32_t>(d);
  }
  return newInteger(negative ? sum : 0u - sum);
}

KIV_BRIDGE_DEFINE(KivInteger)
