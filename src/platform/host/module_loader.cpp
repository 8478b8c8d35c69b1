/*
 * Finds a shared object near the running program, opens it and hands out the address of one entry
 * in it. LoadModuleEntry answers from its table first; otherwise Load takes the first candidate
 * path that exists and words the cause of a failure. Only successes are remembered, so a request
 * that failed searches afresh the next time.
 */
#include "platform/host/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace rx11 {
namespace {

// The path of the program's own file, empty when the system does not say.
std::string ProgramFile() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return std::string(path, static_cast<size_t>(length));
}

std::string Found(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) == 0) return place;
  }
  return "";
}

void* Load(const ModuleFile& module, const char* entry, std::string& failure) {
  const std::vector<std::string> places = ModulePlaces(ProgramFile(), module.file);
  const std::string path = Found(places);
  if (path.empty()) {
    failure = std::string("rx11's module for ") + module.purpose + " is missing (" +
              places.front() + ": " + std::strerror(ENOENT) + ")";
    return nullptr;
  }
  // Each candidate path holds a slash, so dlopen opens that very file and does not search the
  // library folders for it. RTLD_NOW makes an unresolved function fail here, not at its first
  // call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    failure = std::string("the package ") + module.package + " is needed for " +
              module.purpose + " (" + dlerror() + ")";
    return nullptr;
  }
  void* found = dlsym(handle, entry);
  if (!found) {
    // The message is built before dlclose, which may replace the text dlerror gives.
    failure = path + " is not a module of this rx11 (" + dlerror() + ")";
    dlclose(handle);
  }
  return found;
}

}  // namespace

std::vector<std::string> ModulePlaces(const std::string& program, const std::string& file) {
  const size_t slash = program.rfind('/');
  // "/opt/bin/rx11" gives "/opt/bin"; an empty program path gives the current folder.
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
  return {folder + "/" + RX11_MODULE_DIR_FROM_PROGRAM + "/" + file, folder + "/" + file};
}

void* LoadModuleEntry(const ModuleFile& module, const char* entry, std::string& failure) {
  static std::map<std::pair<std::string, std::string>, void*> loaded;
  const std::pair<std::string, std::string> key{module.file, entry};
  auto at = loaded.find(key);
  if (at != loaded.end()) return at->second;
  void* found = Load(module, entry, failure);
  if (found) loaded.emplace(key, found);
  return found;
}

}  // namespace rx11
