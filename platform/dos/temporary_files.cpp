#include "platform/dos/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/process/seed.h"

namespace {

constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t letter_count = 8;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string temporary_file_name(const std::string& folder, const std::string& base) {
  std::uint64_t random = run_seed();
  std::string name = folder + "." + base + ".";
  for (std::size_t i = 0; i < letter_count; ++i, random /= 62) name += letters[random % 62];
  return name;
}

bool is_temporary_file_name(std::string_view entry) {
  // "." + at least one byte of name + "." + the letters
  if (entry.size() < 1 + 1 + 1 + letter_count || entry.front() != '.') return false;
  std::string_view tail = entry.substr(entry.size() - letter_count);
  for (char c : tail)
    if (!is_letter(c)) return false;
  return entry[entry.size() - letter_count - 1] == '.';
}

int remove_stale_temporary_files(const std::string& folder, std::time_t now) {
  const char* at = folder.empty() ? "." : folder.c_str();
  int dir_fd = ::open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  int removed = 0;
  const uid_t me = ::geteuid();
  while (const dirent* d = ::readdir(dir)) {
    if (!is_temporary_file_name(d->d_name)) continue;
    struct stat st;
    // Not through a link: only a file of this name itself is judged.
    if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (now - st.st_mtime <= stale_temporary_seconds) continue;  // a writer may hold it now
    if (::unlinkat(dir_fd, d->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}
