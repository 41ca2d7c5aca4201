#pragma once
// The one owner of a file descriptor, and the one way bytes are written to
// one.  Every descriptor a program opens lives in a FileHandle, so that no
// error path forgets to close it; every write goes through write_all, so
// that a short write, an interrupted one and a write of nothing are handled
// alike everywhere.

#include <cstdint>
#include <string_view>

/// Owns a file descriptor: closes it when it goes (which also releases an
/// advisory lock on it).  Move-only.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  /// Gives up ownership: the caller closes the descriptor.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  /// Closes the descriptor held (if any) and takes `fd`.
  void reset(int fd = -1);
  /// Closes it now and says how that went: 0, or the errno of a close that
  /// failed (on NFS a close reports a write that failed).
  int close();

 private:
  int fd_ = -1;
};

/// Writes all of `bytes` to `fd`, at `offset` when one is given (pwrite),
/// else at the file's position.  Loops over short and interrupted writes; a
/// write that takes no byte counts as a failure (ENOSPC, as a full disk
/// gives it), so no caller can loop for ever.  Returns 0, or the errno of
/// the write that failed.
int write_all(int fd, std::string_view bytes, std::int64_t offset = -1);

/// Reads up to `count` bytes at `offset` (pread), looping over short and
/// interrupted reads until `count` bytes or the end of the file.  Returns
/// the number read, or -1 with errno set.
long read_all_at(int fd, void* buffer, std::size_t count, std::int64_t offset);

/// Clears O_NONBLOCK (opened so that a pipe put in a file's place never holds
/// the open).  Returns 0, or the errno of the fcntl that failed.
int make_blocking(int fd);
