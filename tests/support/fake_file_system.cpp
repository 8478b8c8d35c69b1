#include "support/fake_file_system.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rx11::testing {

bool FaultyFileSystem::Fires(Fault& f) {
  if (f.error == 0 && !f.shortened) return false;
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

int FaultyFileSystem::OpenOrCreate(std::string_view name, int& handle) {
  calls.push_back("open-or-create " + std::string(name));
  if (Fires(open_or_create)) return open_or_create.error;
  return real_.OpenOrCreate(name, handle);
}

int FaultyFileSystem::OpenForReading(std::string_view name, int& handle) {
  calls.push_back("open to read " + std::string(name));
  if (Fires(open)) return open.error;
  return real_.OpenForReading(name, handle);
}

int FaultyFileSystem::LockShared(int handle) {
  calls.push_back("lock shared");
  if (Fires(lock)) return lock.error;
  return real_.LockShared(handle);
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

int FaultyFileSystem::Permissions(int handle, uint32_t& bits) {
  calls.push_back("permissions");
  if (Fires(permissions)) return permissions.error;
  return real_.Permissions(handle, bits);
}

int FaultyFileSystem::SetPermissions(int handle, uint32_t bits) {
  char octal[16];
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(bits));
  calls.push_back(std::string("set-permissions ") + octal);
  if (Fires(set_permissions)) return set_permissions.error;
  return real_.SetPermissions(handle, bits);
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

int FaultyFileSystem::Link(std::string_view existing, std::string_view name) {
  calls.push_back("link " + std::string(existing) + " " + std::string(name));
  if (Fires(link)) return link.error;
  return real_.Link(existing, name);
}

int FaultyFileSystem::Rename(std::string_view from, std::string_view to) {
  calls.push_back("rename " + std::string(from) + " " + std::string(to));
  if (Fires(rename)) return rename.error;
  return real_.Rename(from, to);
}

int FaultyFileSystem::Exchange(std::string_view a, std::string_view b) {
  calls.push_back("exchange " + std::string(a) + " " + std::string(b));
  if (Fires(exchange)) return exchange.error;
  return real_.Exchange(a, b);
}

int FaultyFileSystem::SyncDirectory(std::string_view name) {
  calls.push_back("sync-dir " + std::string(name));
  if (Fires(sync_dir)) return sync_dir.error;
  return real_.SyncDirectory(name);
}

int FaultyFileSystem::Resolve(std::string_view name, std::string& file) {
  calls.push_back("resolve " + std::string(name));
  if (Fires(resolve)) return resolve.error;
  return real_.Resolve(name, file);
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
