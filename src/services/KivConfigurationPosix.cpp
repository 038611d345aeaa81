// The effective user's name and the replacement of a file, on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/_KivIO.h"
#include "services/KivConfigurationSystem.h"

long kivConfigUserName(char *out, size_t size) {
  if (out == nullptr || size == 0) return KIV_IO_ERROR;
  out[0] = 0;
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufferSize <= 0) bufferSize = 16384;
  std::string buffer(static_cast<size_t>(bufferSize), '\0');
  struct passwd entry;
  struct passwd *found = nullptr;
  int code;
  while ((code = getpwuid_r(geteuid(), &entry, &buffer[0], buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (code != 0 || found == nullptr || found->pw_name == nullptr) return KIV_IO_NOT_FOUND;
  size_t const n = std::strlen(found->pw_name);
  if (n >= size) return KIV_IO_NAME_TOO_LONG;
  std::memcpy(out, found->pw_name, n + 1);
  return KIV_IO_OK;
}

namespace {

bool writeAll(int fd, char const *bytes, size_t length) {
  while (length > 0) {
    ssize_t const n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

long kivConfigReplaceFile(char const *path, void const *bytes, size_t length) {
  if (path == nullptr || path[0] == 0 || (bytes == nullptr && length != 0)) return KIV_IO_ERROR;
  std::string temporary = std::string(path) + ".XXXXXX";
  int const fd = mkstemp(&temporary[0]);  // exclusive, mode 0600
  if (fd < 0) return kivIOMapErrno(errno);
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
            writeAll(fd, static_cast<char const *>(bytes), length) && fsync(fd) == 0;
  int const writeError = errno;
  if (close(fd) != 0) ok = false;
  if (!ok || rename(temporary.c_str(), path) != 0) {
    int const error = ok ? errno : writeError;
    unlink(temporary.c_str());
    return kivIOMapErrno(error != 0 ? error : EIO);
  }
  // The rename itself reaches the disk with its folder.
  std::string folder(path);
  size_t const slash = folder.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
  int const dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return KIV_IO_OK;
}
