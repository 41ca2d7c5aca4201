#pragma once
// DOS file services on a POSIX file system.  Every file of both programs is
// opened through here, so that a name means what it meant under DOS:
//  - "\" and "/" both separate directories, and a run of them reads as one;
//    a name is relative to the current directory unless it starts with a
//    separator or a drive letter;
//  - "X:" maps to the directory in the environment variable DOS_DRIVE_X
//    (a host path, taken as it stands); an unmapped drive is an unusable name;
//  - a name's bytes are the PC's (code page 437): the host file system holds
//    their UTF-8 form, so CAF\x82.CTL is the file CAFé.CTL;
//  - each part of a name matches a directory entry regardless of ASCII case
//    (an exact match wins); a new file takes the name as given;
//  - "*", "?" or a control character make a name unusable;
//  - only regular files are read or replaced: a folder, a pipe or a device
//    is refused at once, never waited on;
//  - a file with no write permission bit at all is read-only, as the DOS
//    attribute was, whoever runs the program (root included);
//  - a symbolic link is followed only when it is the user's own, root's, or
//    owned by the owner of what it leads to (see trusted_path in
//    host_file.h), so root is never led out of a board by another user.
// Failures are thrown as Failure with the kind the programs' messages need
// and the text "NAME: cause", the DOS name shown by its glyphs.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/failure.h"
#include "platform/process/file_handle.h"

namespace dos {

/// The host path for a DOS name.  With must_exist, every part must be found
/// (not_found for a missing last part, unusable_name for a missing directory);
/// otherwise the directories must exist and the last part is matched when an
/// entry of that name exists, else taken as given.  A name that ends in a
/// separator names the directory itself.
///
/// Where no entry has the UTF-8 form of a part, an entry whose name is the
/// part's raw PC bytes is still found (made by a version that wrote names so);
/// only host names that are not UTF-8 are taken so, since a UTF-8 host name
/// is the form of another DOS name.
std::string host_path(std::string_view dos_name, bool must_exist);

/// How long a program waits for another's lock on a file before it gives
/// up with busy: long enough for any writer of ours, short enough that
/// cron's next run does not pile up behind a stuck one.
inline constexpr int lock_wait_seconds = 30;

/// Refuses as unusable_name a name that leads to a folder, a pipe or a
/// device, as a read of it would: an origin set is a file, whether it is
/// read or written, so a set named so gets one status in every mode.  A
/// name that leads nowhere yet passes.
void refuse_non_file(std::string_view dos_name);

/// True when the two names lead to one file: the same file on disk (through
/// any link, any spelling), or, where the file does not exist yet, the same
/// name in the same directory regardless of ASCII case.  False when either
/// name cannot be used.
bool same_file(std::string_view a, std::string_view b);

/// `failure`, found in the data of the file `dos_name`, with the name in
/// front of its text.
Failure failure_in(std::string_view dos_name, const Failure& failure);

/// A regular file opened for sequential reading, read through one buffer so
/// that a huge file costs no more memory than a small one.  It holds a
/// shared lock for its life, so that a set written in place (under an
/// exclusive one) is never read half old, half new.
class InputFile {
 public:
  /// not_found, unusable_name, read_error (an untrusted link too), busy (a
  /// writer held its lock lock_wait_seconds)
  explicit InputFile(std::string_view dos_name);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// The next bytes of the file, as many as one read gives (at most the
  /// buffer's 64 KiB); empty at the physical end.  They lie in the file's own
  /// buffer and stay valid until the next call.  read_error on failure.
  std::string_view read_block();

 private:
  std::string name_;  ///< the DOS name, for failures
  FileHandle fd_;
  char buffer_[65536];
};

/// Creates or replaces a file with `bytes`.  A symbolic link is followed, to
/// a target that need not exist yet, and stays a link.  Normally a temporary
/// file beside the file (unnamed where the file system allows, so that not
/// even a kill leaves it behind) is written, flushed, given the old file's
/// permission bits, owner and group (the owner where the system lets the
/// user give it), and renamed over the old one.  Where no file can be made
/// beside it, or the file has other hard links, the file is written in place,
/// under an exclusive lock, with its old bytes kept in memory and put back on
/// a failure.  A failure at any point leaves the old file whole: write_error
/// (read-only, a folder or anything not a regular file, a full disk, a link
/// or a hard link that is not to be trusted ...), unusable_name for a name
/// that cannot be used, busy when a reader held the lock too long.
void replace_file(std::string_view dos_name, std::string_view bytes);

/// Every step of replace_file short of writing: throws the failure the
/// write would meet before its first byte (read-only, a folder, a pipe, an
/// untrusted link, no folder to make the file in ...); a full disk is not
/// known until the write.  Changes nothing.  For a dry run.
void check_replace(std::string_view dos_name);

/// Appends `bytes` under an exclusive advisory lock, creating a missing file.
/// When one of the file's last 128 bytes is a Ctrl-Z, the file is first cut
/// at the first such Ctrl-Z, so the new text takes its place.  All bytes go
/// out in one write, so programs appending at once lose no line.  The same
/// failures as replace_file; busy when another program holds the lock
/// longer than lock_wait_seconds.
void append_file(std::string_view dos_name, std::string_view bytes);
/// The same, waiting for the lock at most `lock_wait_ms` milliseconds.
void append_file(std::string_view dos_name, std::string_view bytes, long lock_wait_ms);

/// Every step of append_file short of taking the lock and writing, as
/// check_replace is for replace_file.  Creates nothing.
void check_append(std::string_view dos_name);

/// Byte access to a data file that belongs to another program: an existing
/// regular file is opened read-only, a missing one is created empty.  A
/// link that leads nowhere is a missing file too, but one that is never
/// made: it reads as empty, so no link can have a file created for it.
class ByteFile {
 public:
  explicit ByteFile(std::string_view dos_name);  ///< unusable_name, read_error, write_error
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  /// Reads up to `count` bytes at `offset`; returns how many were read.  A
  /// short read at the end of the file is no failure.
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t count);
  std::uint64_t size();

 private:
  std::string name_;  ///< the DOS name, for failures
  FileHandle fd_;     ///< none for a link that leads nowhere: an empty file
};

}  // namespace dos
