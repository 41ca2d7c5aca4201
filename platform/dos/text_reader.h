#pragma once
// Reading a DOS text file: its bytes up to the end of the data, and lines
// by the PC's line rule.  The origin set file and the settings file are both
// read through here.
//  - The data ends at the physical end of the file or at its first Ctrl-Z;
//    nothing after a Ctrl-Z is ever read.
//  - A line runs up to a CR, an LF or a CR LF (DOS writes CR LF, a Linux
//    editor LF); NUL characters are left out of it, unless the reader is
//    told to keep them (the editor's export, which shows a set as it is).

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/input_files.h"

namespace dos {

/// The bytes of a text file up to the end of its data, read from a file
/// (through the file's own buffer) or from bytes in memory.
class TextReader {
 public:
  /// Reads `file`, which must outlive the reader.
  explicit TextReader(InputFile& file) : file_(&file) {}
  /// Reads `bytes`, which must outlive the reader.
  explicit TextReader(std::string_view bytes);

  /// The next byte without taking it; -1 once the data has ended.
  int peek() {
    if (position_ == view_.size() && !refill()) return -1;
    return static_cast<unsigned char>(view_[position_]);
  }
  /// The next byte, taken; -1 once the data has ended.
  int get() {
    int c = peek();
    if (c != -1) ++position_;
    return c;
  }
  bool ended() { return peek() == -1; }

  /// end_of_data ("the data ends before `what`") when the data has ended.
  void expect_more(const char* what);

  /// Reads one line and its line end, keeping at most `keep` characters:
  /// the rest is read and dropped, so a huge line costs no memory.
  /// end_of_data when the data has ended before the line starts.
  std::string read_line(std::size_t keep, const char* what);

  /// From now on read_line keeps NUL characters in the line.
  void keep_nul_characters() { keep_nul_ = true; }

  /// Takes the line end after a line or a number: CR with an LF directly
  /// after it, a lone CR, or a lone LF.  Nothing when another byte follows.
  void take_line_end();
  /// Whether the last line end taken was a lone LF (no CR before it).
  bool last_end_lone_lf() const { return last_end_lone_lf_; }
  /// Whether any line end taken so far began with a CR.
  bool cr_line_ends_seen() const { return cr_seen_; }

 private:
  bool refill();  ///< brings the file's next bytes into view; false at the end
  void cut_at_ctrl_z();

  InputFile* file_ = nullptr;  ///< null for bytes in memory and once the data has ended
  std::string_view view_;      ///< the bytes in view: a block of the file, or all of them
  std::size_t position_ = 0;   ///< the next byte of view_
  bool keep_nul_ = false;      ///< read_line keeps NUL characters
  bool last_end_lone_lf_ = false;
  bool cr_seen_ = false;
};

/// Reads the first `count` lines of a text file by the line rule.  Lines
/// beyond `count` are not read; fewer lines is end_of_data.  Each line keeps
/// at most `keep` characters.  Also not_found, unusable_name, read_error.
/// The file, as the names in it are judged, goes into `naming` when given.
std::vector<std::string> read_text_lines(std::string_view dos_name, int count,
                                         std::size_t keep = 4096, NamingFile* naming = nullptr);

}  // namespace dos
