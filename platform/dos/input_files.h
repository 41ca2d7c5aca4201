#pragma once
// The files the programs read: a regular file read sequentially (sets,
// KEST.CTL, tags files), and byte access to config.bbs, which belongs to the
// BBS.  Both are opened through the name lookup (name_lookup.h): only
// regular files are read, a folder, a pipe or a device is refused at once,
// never waited on, and every link on the way is judged.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/host_file.h"
#include "platform/dos/name_lookup.h"
#include "platform/process/failure.h"
#include "platform/process/file_handle.h"

namespace dos {

/// How an input file is to be read.
struct Reading {
  NamingFile named_by;           ///< see NameRules: the file that named it
  std::uint64_t most_bytes = 0;  ///< a larger file is bad_data before a byte is read; 0: any size
  /// How long a writer's lock is waited for; 0: tried once (a dry run).
  long lock_wait_ms = lock_wait_seconds * 1000L;
};

/// A regular file opened for sequential reading, read through one buffer so
/// that a huge file costs no more memory than a small one.  It holds a
/// shared lock for its life, so that a set written in place (under an
/// exclusive one) is never read half old, half new.  As root, a file with
/// other hard links is read only through a folder that could not have
/// planted it (refuse_foreign_hard_link).
class InputFile {
 public:
  /// not_found, unusable_name, read_error (an untrusted link or hard link
  /// too), bad_data (beyond reading.most_bytes), busy (a writer held its
  /// lock reading.lock_wait_ms)
  explicit InputFile(std::string_view dos_name, const Reading& reading = {});
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// The next bytes of the file, as many as one read gives (at most the
  /// buffer's 64 KiB); empty at the physical end.  They lie in the file's own
  /// buffer and stay valid until the next call.  read_error on failure.
  std::string_view read_block();

  /// The file as the names found in it are judged: its owner and folder.
  NamingFile as_naming_file() const;

 private:
  std::string name_;    ///< the DOS name, for failures
  ResolvedName where_;  ///< the folder it was opened in
  FileHandle fd_;
  struct stat st_ {};
  char buffer_[65536];
};

/// What byte access does with a config.bbs that is not there.
enum class Missing {
  created,  ///< created empty, as the BBS would have one (the screens)
  empty,    ///< read as empty, nothing made (the batch modes)
};

/// Byte access to a data file that belongs to another program: an existing
/// regular file is opened read-only; a missing one is created empty or read
/// as empty (`missing`).  A link that leads nowhere is a missing file too,
/// but one that is never made: it reads as empty, so no link can have a
/// file created for it.  With a naming file (`named_by`), as root, the
/// file is followed and made only where NameRules::named_by allows.
class ByteFile {
 public:
  /// unusable_name, read_error, write_error
  explicit ByteFile(std::string_view dos_name, const NamingFile& named_by = {},
                    Missing missing = Missing::created);
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  /// Reads up to `count` bytes at `offset`; returns how many were read.  A
  /// short read at the end of the file is no failure.
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t count);
  std::uint64_t size();

 private:
  std::string name_;  ///< the DOS name, for failures
  FileHandle fd_;     ///< none for a missing file read as empty
};

}  // namespace dos
