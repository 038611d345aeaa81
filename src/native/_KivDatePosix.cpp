// The system clock, the C library's zone and the reading of zone files.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "native/_KivDate.h"

long kivDateToLocal(long long epochSeconds, _KivDateRec *out) {
  time_t seconds = static_cast<time_t>(epochSeconds);
  tm local = {};
  if (!out || !localtime_r(&seconds, &local)) return KIV_DATE_ZONE_ERROR;
  // tm_year counts from 1900, so 124 is stored as 2024; tm_mon and tm_wday already start at 0 for
  // January and Sunday.
  out->year = static_cast<uint16_t>(local.tm_year + 1900);
  out->month = static_cast<uint8_t>(local.tm_mon);
  out->day = static_cast<uint8_t>(local.tm_mday);
  out->weekday = static_cast<uint8_t>(local.tm_wday);
  out->hour = static_cast<uint8_t>(local.tm_hour);
  out->minute = static_cast<uint8_t>(local.tm_min);
  out->second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // leap second
  out->milliseconds = 0;
  return 0;
}

void _KivDateGetLocal(_KivDateRec *out) {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  kivDateToLocal(now.tv_sec, out);
  // Set after the conversion, which writes 0 here; 987,654,321 ns gives 987.
  out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

long kivDateReadFile(char const *path, std::string *data) {
  if (!path || !data) return KIV_DATE_ZONE_ERROR;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return (errno == ENOENT || errno == ENOTDIR) ? KIV_DATE_ZONE_MISSING : KIV_DATE_ZONE_ERROR;
  struct stat st;
  long code = 0;
  // The checks go through the open descriptor, so they describe the very file that is read; the
  // limit of 4,194,304 bytes bounds the allocation below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 22)) {
    code = KIV_DATE_ZONE_ERROR;
  } else {
    data->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data->size()) {
      ssize_t n = read(fd, &(*data)[done], data->size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A return of 0 means the file ended before the size fstat gave; the length check below
      // turns that short read into an error.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done != data->size()) code = KIV_DATE_ZONE_ERROR;
  }
  close(fd);
  return code;
}
