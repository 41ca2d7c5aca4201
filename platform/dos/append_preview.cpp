#include "platform/dos/append_preview.h"

#include <sys/stat.h>

#include "platform/dos/file_writing.h"
#include "platform/process/failure.h"

namespace dos {

std::uint64_t append_would_drop(std::string_view dos_name) {
  try {
    FileHandle file = existing_append_target(dos_name);
    struct stat st;
    EndMark mark;
    if (!file || ::fstat(file.get(), &st) != 0 || !read_end_mark(file.get(), st.st_size, mark))
      return 0;
    return mark.bytes.empty() ? 0 : mark.bytes.size() - 1;  // all after the Ctrl-Z itself
  } catch (const Failure&) {
    return 0;  // refused: the real run says why
  }
}

}  // namespace dos
