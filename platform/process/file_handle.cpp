/*
 * Wraps the raw descriptor calls: closing through the owning object, and loops that carry a write
 * or a positioned read on after a partial result.
 */
#include "platform/process/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void FileHandle::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileHandle::close() {
  if (fd_ < 0) return 0;
  // release() empties the object first, so the destructor cannot close the same number again, even
  // when this close fails.
  int result = ::close(release());
  return result == 0 ? 0 : errno;
}

int write_all(int fd, std::string_view bytes, std::int64_t offset) {
  while (!bytes.empty()) {
    ssize_t n = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // With 10 bytes for offset 100 and a first write of 4, the next pwrite puts 6 bytes at 104.
    if (offset >= 0) offset += n;
  }
  return 0;
}

long read_all_at(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, p + done, count - done, offset + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int make_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}
