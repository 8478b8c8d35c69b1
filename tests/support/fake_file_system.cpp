#include "support/fake_file_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rx11::testing {

bool FaultyFileSystem::Fires(Fault& f) {
  if (f.error == 0) return false;
  if (f.after > 0) {
    --f.after;
    return false;
  }
  if (f.times == 0) return false;
  if (f.times > 0) --f.times;
  return true;
}

int FaultyFileSystem::OpenExisting(std::string_view name, int& handle) {
  calls.push_back("open " + std::string(name));
  if (Fires(open)) return open.error;
  return real_.OpenExisting(name, handle);
}

int FaultyFileSystem::CreateNew(std::string_view name, int& handle) {
  calls.push_back("create " + std::string(name));
  if (Fires(create)) return create.error;
  return real_.CreateNew(name, handle);
}

int FaultyFileSystem::LockExclusive(int handle) {
  calls.push_back("lock");
  if (Fires(lock)) return lock.error;
  return real_.LockExclusive(handle);
}

int FaultyFileSystem::Seek(int handle, uint64_t offset) {
  calls.push_back("seek " + std::to_string(offset));
  if (Fires(seek)) return seek.error;
  return real_.Seek(handle, offset);
}

int FaultyFileSystem::Read(int handle, uint8_t* buffer, size_t size, size_t& got) {
  calls.push_back("read " + std::to_string(size));
  got = 0;
  if (!Fires(read)) return real_.Read(handle, buffer, size, got);
  const size_t part = read.partial < size ? read.partial : size;
  if (part > 0) real_.Read(handle, buffer, part, got);
  return read.error;
}

int FaultyFileSystem::Write(int handle, const uint8_t* data, size_t size, size_t& written) {
  calls.push_back("write " + std::to_string(size));
  written = 0;
  if (!Fires(write)) return real_.Write(handle, data, size, written);
  const size_t part = write.partial < size ? write.partial : size;
  if (part > 0) real_.Write(handle, data, part, written);
  return write.error;
}

int FaultyFileSystem::Sync(int handle) {
  calls.push_back("sync");
  if (Fires(sync)) return sync.error;
  return real_.Sync(handle);
}

int FaultyFileSystem::Close(int handle) {
  calls.push_back("close");
  const int result = real_.Close(handle);
  if (Fires(close)) return close.error;
  return result;
}

int FaultyFileSystem::Remove(std::string_view name) {
  calls.push_back("remove " + std::string(name));
  if (Fires(remove)) return remove.error;
  return real_.Remove(name);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rx11-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(std::string_view name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(PathOf(name), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + PathOf(name));
}

std::vector<uint8_t> TempDir::ReadFile(std::string_view name) const {
  std::ifstream f(PathOf(name), std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + PathOf(name));
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool TempDir::Exists(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

}  // namespace rx11::testing
