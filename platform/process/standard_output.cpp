#include "platform/process/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/process/exit_status.h"
#include "platform/text/cp437.h"

namespace {

/// Passes what it is given on to `target`, as shown_line makes it, once a
/// character is whole (a character cut between two writes waits for its
/// rest).
class FoldedText : public std::streambuf {
 public:
  explicit FoldedText(std::streambuf* target) : target_(target) {}
  ~FoldedText() override {
    pass_on(true);
    // For whatever writes after the program's end, while it is still ours.
    if (std::cerr.rdbuf() == this) std::cerr.rdbuf(target_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override { return pass_on(false) ? 0 : -1; }

 private:
  bool pass_on(bool all) {
    if (pending_.empty()) return target_->pubsync() == 0;
    if (!decided_) {
      utf8_ = locale_is_utf8();
      decided_ = true;
    }
    std::size_t whole = pending_.size();
    if (!all && !utf8_) {
      // A character whose bytes have not all come yet stays for the next.
      std::size_t start = whole;
      while (start > 0 && whole - start < 4 &&
             (static_cast<unsigned char>(pending_[start - 1]) & 0xC0) == 0x80)
        --start;
      if (start > 0 && static_cast<unsigned char>(pending_[start - 1]) >= 0xC0 &&
          utf8_decode(std::string_view(pending_).substr(start - 1)).length == 0)
        whole = start - 1;
    }
    const std::string shown = shown_line(std::string_view(pending_).substr(0, whole), utf8_);
    pending_.erase(0, whole);
    const auto n = static_cast<std::streamsize>(shown.size());
    return target_->sputn(shown.data(), n) == n && target_->pubsync() == 0;
  }

  std::streambuf* target_;
  std::string pending_;
  bool decided_ = false;
  bool utf8_ = true;
};

/// Passes everything on to `target` unchanged, and keeps the errno of the
/// first write that failed.
class WatchedOutput : public std::streambuf {
 public:
  explicit WatchedOutput(std::streambuf* target) : target_(target) {}
  ~WatchedOutput() override {
    // For whatever writes after the program's end, while it is still ours.
    if (std::cout.rdbuf() == this) std::cout.rdbuf(target_);
  }
  int cause() const { return cause_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    errno = 0;
    int_type put = target_->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(put, traits_type::eof())) note_failure();
    return put;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    errno = 0;
    std::streamsize put = target_->sputn(s, n);
    if (put != n) note_failure();
    return put;
  }
  int sync() override {
    errno = 0;
    int r = target_->pubsync();
    if (r != 0) note_failure();
    return r;
  }

 private:
  void note_failure() {
    if (cause_ == 0) cause_ = errno;
  }

  std::streambuf* target_;
  int cause_ = 0;  ///< errno of the first write that failed; 0 while none has
};

/// The cause kept for `out`'s failure, where `out` is watched; else 0.
int kept_cause(std::ostream& out) {
  auto* watched = dynamic_cast<WatchedOutput*>(out.rdbuf());
  return watched ? watched->cause() : 0;
}

}  // namespace

int output_failed(std::string_view program, int cause, std::ostream& err) {
  err << program << ": standard output could not be written";
  if (cause != 0) err << ": " << std::strerror(cause);
  err << '\n';
  err.flush();
  return exit_code::io_error;
}

int output_status(std::string_view program, std::ostream& out, std::ostream& err, int status) {
  // A text longer than the stream's buffer met the failure while it was
  // written, before this flush; a watched stream kept that failure's errno,
  // which later calls may have changed since.
  int cause = 0;
  if (out) {
    errno = 0;
    out.flush();
    if (out) return status;
    cause = errno;
  }
  if (int kept = kept_cause(out)) cause = kept;
  const int failed = output_failed(program, cause, err);
  return status == exit_code::ok ? failed : status;
}

void watch_standard_output() {
  static WatchedOutput watched(std::cout.rdbuf());
  std::cout.rdbuf(&watched);
}

void fold_standard_error() {
  static FoldedText folded(std::cerr.rdbuf());
  std::cerr.rdbuf(&folded);
}
