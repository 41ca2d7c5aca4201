/* Runs a program and writes its peak memory (ru_maxrss of its wait4, KiB)
 * to a file: the program's own figure, not its parent's.  A child that is
 * started from a large process by vfork or fork counts that process's
 * pages at its exec; this launcher is small and statically linked, so that
 * what it hands on is far below any program measured.
 *   peak_memory OUTPUT PROGRAM [ARG...]
 * Exit status: the program's, or 125 when it could not be run or was
 * ended by a signal. */

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 125;
  fprintf(out, "%ld\n", usage.ru_maxrss);
  if (fclose(out) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
