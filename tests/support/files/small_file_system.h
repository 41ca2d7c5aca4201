#pragma once
// A file system small enough to fill, for the tests of a full disk.

#include <string>

/// A 64 KiB tmpfs of its own mounted at `path` (made if missing) for the
/// object's life, the mount point removed after; root only: `mounted` is
/// false where it cannot be made.
struct SmallFileSystem {
  std::string path;
  bool mounted = false;
  explicit SmallFileSystem(std::string at);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  /// Writes the file "filler" in it until the file system is full.
  void fill() const;
};
