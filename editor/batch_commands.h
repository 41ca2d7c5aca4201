#pragma once
// The editor's batch commands, veltran --export and --import: an origin set
// as text (see set_text.h) on standard output, or from standard input, with
// no terminal and no screen.

#include <iosfwd>
#include <string_view>

/// veltran --export: writes the set `typed_name` (taken as the editor takes
/// a typed name) to the descriptor `out` (standard output) as text, with
/// area name comments where KEST.CTL names a config.bbs that has the area;
/// without either, no name comments, and no file is created or changed.
/// Returns the exit status; failures are told on `err`, an output that
/// takes no more (a reader gone, a file size limit, a full disk) with its
/// cause.
int export_set(std::string_view typed_name, int out, std::ostream& err);

/// veltran --import: reads a set's text from the descriptor `in` (standard
/// input) and saves it as the set `typed_name`, as the editor's save does.
/// Each line refused is told on `err` as "-:LINE: what is wrong" (the first
/// 20, then "-: and N more") and ends with exit_code::data_error, the set
/// untouched; so does a text without an echo ("-:0: ..."), unless
/// `allow_empty` (--allow-empty) lets it save an empty set.  A read that
/// fails ends with exit_code::io_error and its cause; a folder, pipe or
/// device as the set with exit_code::usage before anything is read.
int import_set(std::string_view typed_name, int in, std::ostream& err, bool allow_empty);
