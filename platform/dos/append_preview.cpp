#include "platform/dos/append_preview.h"

#include <sys/stat.h>

#include "platform/process/failure.h"

namespace dos {

std::uint64_t bytes_dropped(const AppendShape& shape) {
  const std::string& cut = shape.mark.bytes;
  return cut.empty() ? 0 : cut.size() - 1;  // all after the Ctrl-Z itself
}

std::uint64_t append_would_drop(std::string_view dos_name) {
  try {
    FileHandle file = existing_append_target(dos_name);
    struct stat st;
    AppendShape shape;
    if (!file || ::fstat(file.get(), &st) != 0 || !read_append_shape(file.get(), st.st_size, shape))
      return 0;
    return bytes_dropped(shape);
  } catch (const Failure&) {
    return 0;  // refused: the real run says why
  }
}

}  // namespace dos
