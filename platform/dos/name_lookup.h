#pragma once
// DOS names on a POSIX file system, resolved once into an opened folder and
// a last part.  Every file of both programs is found through here, so that
// a name means what it meant under DOS:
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
//  - a symbolic link is followed only under the link owner rule (see
//    refuse_untrusted_link in host_file.h), at every link on the way, so
//    root is never led out of a board by another user.
//
// Safe by handle, not by name: the walk goes part by part, each folder
// opened (O_PATH, never through a link) from the one before, each link read
// and judged on the handle of the folder it stands in.  Every later step
// (open, temporary file, link, rename, lock, owner, removal) works relative
// to the folder handle found, so a folder swapped after the walk leads
// nowhere.  (openat2's RESOLVE_NO_SYMLINKS would refuse the links a board
// may trust, and the case rule needs a look into each folder anyway: the
// walk is the one form for every name.)

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/process/failure.h"
#include "platform/process/file_handle.h"

namespace dos {

/// No file named the name: it came from the command line, a screen or an
/// option, whose user is the one running.
inline constexpr uid_t no_owner = static_cast<uid_t>(-1);

/// The file a name was found in (KEST.CTL for config.bbs): its owner and
/// the folder it stands in.
struct NamingFile {
  uid_t owner = no_owner;  ///< no_owner: the name was found in no file
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
};

/// How a name is to be resolved.
struct NameRules {
  /// What an untrusted link (or a name that leads where its naming file's
  /// owner may not lead) throws: read_error for a read, write_error for a
  /// write.
  FailureKind refusal = FailureKind::read_error;
  /// The file the name was found in.  As root, where that file is another
  /// user's, the name is held to the rule a link of that user's is: it is
  /// followed only to a file of theirs (or one of root's beside the naming
  /// file, which root made there), and a missing file is made only in a
  /// folder of theirs or in the folder the naming file stands in.  So
  /// KEST.CTL cannot have root read a file of root's elsewhere, nor make
  /// one in /etc.
  NamingFile named_by;
  /// A last part that is a link leading nowhere ends the walk unjudged, as
  /// a missing file reached through a link (never to be made): for a file
  /// that is read as empty when missing, where such a link tells nothing.
  bool dangling_link_is_missing = false;
  /// False: a last part that is a link ends the walk at the link itself
  /// (`st` tells it), for a step that acts on the name, not on what it
  /// leads to (removing a file another program keeps beside ours).
  bool follow_last_link = true;
};

/// Where a DOS name leads, found once: the folder the last part stands in,
/// opened, and what stands there.  Links on the way and at the end are
/// followed (and judged); what `last` names is never a link, unless one was
/// put there since, which every step refuses with O_NOFOLLOW.
struct ResolvedName {
  FileHandle folder_handle;  ///< the folder, opened O_PATH; none: the current folder
  std::string last;          ///< the host name of the last part there; "." for the folder itself
  bool exists = false;       ///< something stands there; `st` says what (fstatat, no link)
  struct stat st {};
  bool through_link = false;  ///< the last part was reached through a symbolic link

  /// The folder for the *at() calls: the handle, or AT_FDCWD.
  int folder() const;
};

/// Resolves `dos_name`.  With must_exist, the last part must be there
/// (not_found); folders on the way must always be (unusable_name: "the
/// folder X does not exist", "X is not a folder").  A name that ends in a
/// separator, "X:" and "\" name a folder itself (last is ".").  Throws
/// unusable_name for a name that cannot be used, rules.refusal for a link
/// or a naming file's owner that is not to be trusted.
///
/// Where no entry has the UTF-8 form of a part, an entry whose name is the
/// part's raw PC bytes is still found (made by a version that wrote names
/// so); only host names that are not UTF-8 are taken so, since a UTF-8 host
/// name is the form of another DOS name.
///
/// A name in the current folder costs one fstatat when its exact form is
/// there; a folder on the way one fstatat and one openat.
ResolvedName resolve_name(std::string_view dos_name, bool must_exist, const NameRules& rules = {});

/// Refuses as unusable_name a name that leads to a folder, a pipe or a
/// device, as a read of it would: an origin set is a file, whether it is
/// read or written, so a set named so gets one status in every mode.  A
/// name that leads nowhere yet passes.  An untrusted link throws
/// write_error, as the write it comes before would.
void refuse_non_file(std::string_view dos_name);

/// True when the two names lead to one file: the same file on disk (through
/// any trusted link, any spelling), or, where the file does not exist yet,
/// the same name in the same directory regardless of ASCII case.  False
/// when either name cannot be used.
bool same_file(std::string_view a, std::string_view b);

}  // namespace dos
