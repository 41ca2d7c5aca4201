/* The floor for a run of tolva: the least a program can do that reads the
 * origin set and replaces echoorig.ctl as safely (a whole new file, flushed,
 * given a name and renamed over the old one, the folder flushed).  It
 * writes the first 1650 bytes of what it read, as many as tolva writes for
 * the full set (25 lines of 66 bytes).
 *   floor_replace SET */

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc != 2) return 64;
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 66;
  ssize_t n = read(in, bytes, sizeof bytes);
  close(in);
  if (n < 0) return 74;
  if (n > 1650) n = 1650;
  int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes, (size_t)n) != n || fsync(fd) != 0) return 73;
  char proc[64];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  unlink(".echoorig.ctl.floor");
  if (linkat(AT_FDCWD, proc, AT_FDCWD, ".echoorig.ctl.floor", AT_SYMLINK_FOLLOW) != 0) return 73;
  if (rename(".echoorig.ctl.floor", "echoorig.ctl") != 0) return 73;
  close(fd);
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) return 74;
  close(folder);
  return 0;
}
