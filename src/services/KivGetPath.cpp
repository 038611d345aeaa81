// KivGetPath: the folder of the library's module, for the configuration search.
#include <KivConfiguration.h>

#include <cstring>
#include <mutex>

#include "native/_KivIOPath.h"
#include "services/KivConfigurationSystem.h"

namespace {

// Longer than any path that fits the result, so that a longer one is seen as such, never cut.
constexpr size_t kWholePath = 4096;

std::mutex gPathLock;
unsigned char gPath[KIV_IO_PATH_MAX];

}  // namespace

extern "C" unsigned char *KivGetPath() {
  std::lock_guard<std::mutex> guard(gPathLock);
  gPath[0] = 0;
  char full[kWholePath];
  if (kivConfigModulePath("libkiv10.so", full, sizeof full) != KIV_IO_OK &&
      kivConfigExecutablePath(full, sizeof full) != KIV_IO_OK)
    return gPath;
  if (std::strlen(full) >= KIV_IO_PATH_MAX) return gPath;
  char folder[KIV_IO_PATH_MAX];
  char name[KIV_IO_PATH_MAX];
  if (_KivIOPathSplit(full, folder, name) != KIV_IO_OK) return gPath;
  std::memcpy(gPath, folder, std::strlen(folder) + 1);
  return gPath;
}
