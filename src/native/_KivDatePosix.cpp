// The current local time from the system clock and the C library's zone.
#include "native/_KivDate.h"

#include <ctime>

void _KivDateGetLocal(_KivDateRec *out) {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local = {};
  localtime_r(&seconds, &local);
  out->year = static_cast<uint16_t>(local.tm_year + 1900);
  out->month = static_cast<uint8_t>(local.tm_mon);
  out->day = static_cast<uint8_t>(local.tm_mday);
  out->weekday = static_cast<uint8_t>(local.tm_wday);
  out->hour = static_cast<uint8_t>(local.tm_hour);
  out->minute = static_cast<uint8_t>(local.tm_min);
  out->second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // leap second
  out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}
