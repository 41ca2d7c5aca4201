/*
 * Gives a test its own working folder and reads, writes and lists files there, mostly reporting
 * trouble as a gtest failure or a plain value. The folder's constructor throws instead, since no
 * test can go on without it. Relative paths given to the helpers resolve inside the folder while
 * the object lives.
 */
#include "tests/support/files/temp_folder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  old_cwd = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "kest-test-XXXXXX").string();
  // Replaces the six X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  fs::current_path(path);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Leaves the folder before deleting it; the error code keeps filesystem errors from throwing out
  // of a destructor.
  fs::current_path(old_cwd, ignored);
  fs::remove_all(path, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, not a failure.
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
