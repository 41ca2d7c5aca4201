#pragma once
// A scoped temporary folder and the few file helpers every test that touches
// the disk uses.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

/// A fresh temporary folder, made the current directory for the object's
/// life; removed with everything in it afterwards.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;  ///< absolute
  std::string old_cwd;
};

/// Writes `bytes` as the whole file; fails the test when it cannot.
void write_file(const std::string& path, std::string_view bytes);
/// The file's bytes; fails the test (and returns "") when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
/// The names in a folder but "." and "..", sorted.
std::vector<std::string> folder_entries(const std::string& path);
/// The permission bits of a file (through links), 0 when it is not there.
mode_t mode_of(const std::string& path);
