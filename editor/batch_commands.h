#pragma once
// The editor's batch commands, veltran --export and --import: an origin set
// as text (see set_text.h) on standard output, or from standard input, with
// no terminal and no screen.

#include <iosfwd>
#include <string_view>

/// veltran --export: writes the set `typed_name` (taken as the editor takes
/// a typed name) to `out` as text, with area name comments where KEST.CTL
/// names a config.bbs that has the area; without either, no name comments,
/// and no file is created or changed.  Returns the exit status; failures are
/// told on `err`.
int export_set(std::string_view typed_name, std::ostream& out, std::ostream& err);

/// veltran --import: reads a set's text from `in` and saves it as the set
/// `typed_name`, as the editor's save does.  A refusal is told on `err` as
/// "-:LINE: what is wrong" and ends with exit_code::data_error, the set
/// untouched.
int import_set(std::string_view typed_name, std::istream& in, std::ostream& err);
