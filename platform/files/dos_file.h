#pragma once
// DOS file services on a POSIX file system.  Every file of both programs is
// opened through here, so that a name means what it meant under DOS:
//  - "\" and "/" both separate directories; a name is relative to the current
//    directory unless it starts with a separator or a drive letter;
//  - "X:" maps to the directory in the environment variable DOS_DRIVE_X;
//    an unmapped drive is an unusable name;
//  - each part of a name matches a directory entry regardless of ASCII case
//    (an exact match wins); a new file takes the name as given;
//  - "*", "?" or a control character make a name unusable.
// Failures are thrown as Failure with the kind the programs' messages need.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/failure.h"

namespace dos {

/// The host path for a DOS name.  With must_exist, every part must be found
/// (not_found for a missing last part, unusable_name for a missing directory);
/// otherwise the directories must exist and the last part is matched when an
/// entry of that name exists, else taken as given.
std::string host_path(std::string_view dos_name, bool must_exist);

/// A file opened for sequential reading, read through one buffer so that a
/// huge file costs no more memory than a small one.
class InputFile {
 public:
  explicit InputFile(std::string_view dos_name);  ///< not_found, unusable_name, read_error
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// The next bytes of the file, as many as one read gives (at most the
  /// buffer's 64 KiB); empty at the physical end.  They lie in the file's own
  /// buffer and stay valid until the next call.  read_error on failure.
  std::string_view read_block();

 private:
  int fd_ = -1;
  char buffer_[65536];
};

/// Creates or replaces a file with `bytes`, atomically: a temporary file in
/// the same directory is written, flushed and renamed over the old one, which
/// keeps its permission bits.  A failure at any point leaves the old file whole
/// (write_error, or unusable_name for a name that cannot be used).
void replace_file(std::string_view dos_name, std::string_view bytes);

/// Appends `bytes` under an exclusive advisory lock, creating a missing file.
/// When one of the file's last 128 bytes is a Ctrl-Z, the file is first cut
/// at the first such Ctrl-Z, so the new text takes its place.  All bytes go
/// out in one write, so programs appending at once lose no line.
void append_file(std::string_view dos_name, std::string_view bytes);

/// Byte access to a data file that belongs to another program: an existing
/// file is opened read-only, a missing one is created empty.
class ByteFile {
 public:
  explicit ByteFile(std::string_view dos_name);  ///< unusable_name, read_error, write_error
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  /// Reads up to `count` bytes at `offset`; returns how many were read.  A
  /// short read at the end of the file is no failure.
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t count);
  std::uint64_t size();

 private:
  int fd_ = -1;
};

}  // namespace dos
