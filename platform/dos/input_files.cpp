#include "platform/dos/input_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/host_file.h"

namespace dos {
namespace {

/// Opens the regular file `r` names read-only (creating it when `create`).
/// A pipe put there since the look cannot hold the open (O_NONBLOCK), nor
/// can a link put there be followed (O_NOFOLLOW); what was opened is looked
/// at again on its handle.  None, with errno, when the open failed.
FileHandle open_regular(const ResolvedName& r, bool create, std::string_view dos_name) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
  FileHandle fd(::openat(r.folder(), r.last.c_str(), flags, 0666));
  if (!fd) return fd;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_errno(FailureKind::read_error, dos_name);
  refuse_unless_regular(st, FailureKind::unusable_name, dos_name);
  if (int cause = make_blocking(fd.get())) {
    errno = cause;
    fail_errno(FailureKind::read_error, dos_name);
  }
  return fd;
}

[[noreturn]] void fail_open(std::string_view dos_name) {
  fail_errno(errno == ENOENT ? FailureKind::not_found : FailureKind::read_error, dos_name);
}

}  // namespace

InputFile::InputFile(std::string_view dos_name, const Reading& reading) : name_(dos_name) {
  where_ = resolve_name(dos_name, true, {FailureKind::read_error, reading.named_by, false});
  const ResolvedName& r = where_;
  // Refused before the open: a pipe would block it, /dev/zero never end.
  refuse_unless_regular(r.st, FailureKind::unusable_name, dos_name);
  fd_ = open_regular(r, false, dos_name);
  if (!fd_) fail_open(dos_name);
  if (::fstat(fd_.get(), &st_) != 0) fail_errno(FailureKind::read_error, dos_name);
  refuse_foreign_hard_link(r.folder(), st_, HardLinkUse::read, dos_name);
  if (reading.most_bytes != 0 && static_cast<std::uint64_t>(st_.st_size) > reading.most_bytes) {
    fail(FailureKind::bad_data, dos_name,
         std::to_string(st_.st_size) + " bytes, more than such a file can hold (" +
             std::to_string(reading.most_bytes) + ")");
  }
  lock_within(fd_.get(), LOCK_SH, reading.lock_wait_ms, FailureKind::read_error, dos_name);
}

std::string_view InputFile::read_block() {
  ssize_t n;
  do {
    n = ::read(fd_.get(), buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_errno(FailureKind::read_error, name_);
  return std::string_view(buffer_, static_cast<std::size_t>(n));
}

NamingFile InputFile::as_naming_file() const {
  NamingFile n;
  n.owner = st_.st_uid;
  struct stat folder;
  if (::fstatat(where_.folder(), ".", &folder, 0) == 0) {
    n.folder_device = folder.st_dev;
    n.folder_inode = folder.st_ino;
  }
  return n;
}

ByteFile::ByteFile(std::string_view dos_name, const NamingFile& named_by, Missing missing)
    : name_(dos_name) {
  ResolvedName r = resolve_name(dos_name, false, {FailureKind::read_error, named_by, true});
  // A link that leads nowhere is never followed to make its target.
  if (!r.exists && (r.through_link || missing == Missing::empty)) return;
  if (r.exists) refuse_unless_regular(r.st, FailureKind::unusable_name, dos_name);
  fd_ = open_regular(r, !r.exists, dos_name);
  if (!fd_ && errno == ELOOP) return;  // a link put there since: a missing file
  if (!fd_) fail_errno(r.exists ? FailureKind::read_error : FailureKind::write_error, dos_name);
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) fail_errno(FailureKind::read_error, dos_name);
  refuse_foreign_hard_link(r.folder(), st, HardLinkUse::read, dos_name);
}

std::size_t ByteFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!fd_) return 0;
  long n = read_all_at(fd_.get(), buffer, count, static_cast<std::int64_t>(offset));
  if (n < 0) fail_errno(FailureKind::read_error, name_);
  return static_cast<std::size_t>(n);
}

std::uint64_t ByteFile::size() {
  if (!fd_) return 0;
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) fail_errno(FailureKind::read_error, name_);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace dos
