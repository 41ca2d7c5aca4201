#include "platform/dos/text_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/dos/host_file.h"

namespace dos {

namespace {
constexpr char ctrl_z = '\x1a';
}  // namespace

TextReader::TextReader(std::string_view bytes) : view_(bytes) { cut_at_ctrl_z(); }

bool TextReader::refill() {
  while (file_) {
    view_ = file_->read_block();
    position_ = 0;
    if (view_.empty()) {
      file_ = nullptr;
      break;
    }
    cut_at_ctrl_z();
    if (!view_.empty()) return true;
  }
  return false;
}

void TextReader::cut_at_ctrl_z() {
  std::size_t z = view_.find(ctrl_z);
  if (z != std::string_view::npos) {
    view_ = view_.substr(0, z);
    file_ = nullptr;
  }
}

void TextReader::expect_more(const char* what) {
  if (ended()) throw Failure(FailureKind::end_of_data, std::string("the data ends before ") + what);
}

std::string TextReader::read_line(std::size_t keep, const char* what) {
  expect_more(what);
  std::string text;
  // The line is taken a run of bytes at a time, up to the first CR or LF in
  // view; a line that runs on past the bytes in view goes on in the next.
  while (peek() != -1) {
    const char* begin = view_.data() + position_;
    const char* end = view_.data() + view_.size();
    const char* cr =
        static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
    const char* stop = cr ? cr : end;
    const char* lf =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(stop - begin)));
    const char* line_end = lf ? lf : stop;
    std::string_view part(begin, static_cast<std::size_t>(line_end - begin));
    position_ += part.size();
    // NUL characters are left out; what is beyond `keep` is dropped.
    while (!part.empty() && text.size() < keep) {
      std::size_t nul = keep_nul_ ? std::string_view::npos : part.find('\0');
      text.append(part.substr(0, std::min(nul, keep - text.size())));
      part.remove_prefix(nul == std::string_view::npos ? part.size()
                                                       : std::min(nul + 1, part.size()));
    }
    if (line_end != end) break;
  }
  take_line_end();
  return text;
}

void TextReader::take_line_end() {
  int c = peek();
  last_end_lone_lf_ = c == '\n';
  if (c == '\r') {
    cr_seen_ = true;
    get();
    if (peek() == '\n') get();
  } else if (c == '\n') {
    get();
  }
}

std::vector<std::string> read_text_lines(std::string_view dos_name, int count, std::size_t keep,
                                         NamingFile* naming) {
  // The file object holds its 64 KiB buffer; it goes on the heap, not the stack.
  auto file = std::make_unique<InputFile>(dos_name);
  if (naming) *naming = file->as_naming_file();
  TextReader in(*file);
  std::vector<std::string> lines;
  try {
    for (int i = 0; i < count; ++i) lines.push_back(in.read_line(keep, "the last line"));
  } catch (const Failure& f) {
    if (f.kind != FailureKind::end_of_data) throw;
    throw failure_in(dos_name, f);
  }
  return lines;
}

}  // namespace dos
