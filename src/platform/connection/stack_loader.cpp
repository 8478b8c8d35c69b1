#include "platform/connection/stack_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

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

const StackModule* Load(const ModuleFile& module, std::string& failure) {
  const std::vector<std::string> places = ModulePlaces(ProgramFile(), module.file);
  const std::string path = Found(places);
  if (path.empty()) {
    failure = std::string("rx11's module for ") + module.stack + " is missing (" +
              places.front() + ": " + std::strerror(ENOENT) + ")";
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    failure = std::string("the package ") + module.package + " is needed for " + module.stack +
              " (" + dlerror() + ")";
    return nullptr;
  }
  auto* entry = reinterpret_cast<StackModuleEntry*>(dlsym(handle, kStackModuleEntry));
  if (!entry) {
    failure = path + " is not a module of this rx11 (" + dlerror() + ")";
    dlclose(handle);
    return nullptr;
  }
  return entry();
}

}  // namespace

std::vector<std::string> ModulePlaces(const std::string& program, const std::string& file) {
  const size_t slash = program.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
  return {folder + "/" + RX11_MODULE_DIR_FROM_PROGRAM + "/" + file, folder + "/" + file};
}

// Loaded modules stay for good: the connections they open run their code until the end.
const StackModule* LoadStackModule(const ModuleFile& module, std::string& failure) {
  static std::map<std::string, const StackModule*> loaded;
  auto at = loaded.find(module.file);
  if (at != loaded.end()) return at->second;
  const StackModule* found = Load(module, failure);
  if (found) loaded.emplace(module.file, found);
  return found;
}

}  // namespace rx11
