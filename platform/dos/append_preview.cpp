#include "platform/dos/append_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_file.h"
#include "platform/process/file_handle.h"

namespace dos {

std::uint64_t append_would_drop(std::string_view dos_name) {
  std::string path;
  try {
    path = host_path(dos_name, false);
  } catch (const Failure&) {
    return 0;
  }
  // Read-only and without waiting: a pipe put there is no file to cut.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The same look as append_file's: the last 128 bytes, the first Ctrl-Z.
  const off_t end = st.st_size;
  const off_t tail = end < 128 ? end : 128;
  char last[128];
  const long got = read_all_at(file.get(), last, static_cast<std::size_t>(tail), end - tail);
  for (long i = 0; i < got; ++i) {
    if (last[i] == '\x1a') return static_cast<std::uint64_t>(got - i - 1);
  }
  return 0;
}

}  // namespace dos
