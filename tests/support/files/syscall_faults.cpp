#include "tests/support/files/syscall_faults.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace syscall_faults {
namespace {

#if defined(__x86_64__)
constexpr unsigned this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned this_arch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned this_arch = 0;  // no filter is offered here
#endif

/// Offset of the low 32 bits of system call argument `n`.
constexpr unsigned argument(int n) {
  unsigned at = offsetof(seccomp_data, args) + 8u * static_cast<unsigned>(n);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  at += 4;
#endif
  return at;
}

sock_filter load(unsigned offset) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset); }
sock_filter give(unsigned action) { return BPF_STMT(BPF_RET | BPF_K, action); }

/// The program's start: anything of another architecture passes.
std::vector<sock_filter> start() {
  return {load(offsetof(seccomp_data, arch)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 1, 0),
          give(SECCOMP_RET_ALLOW), load(offsetof(seccomp_data, nr))};
}

bool install(std::vector<sock_filter> program) {
  if (this_arch == 0) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

/// For the call `nr` whose flags are argument `flags_argument`: EOPNOTSUPP
/// when they ask for an unnamed file, else allowed.  Any other call jumps
/// past the five instructions with the call's number still loaded.
void refuse_tmpfile_in(std::vector<sock_filter>& p, long nr, int flags_argument) {
  constexpr unsigned tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;
  p.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 4));
  p.push_back(load(argument(flags_argument)));
  p.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 0, 1));
  p.push_back(give(SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)));
  p.push_back(give(SECCOMP_RET_ALLOW));
}

std::vector<long> numbers_of(Call call) {
  switch (call) {
    case Call::flush: return {SYS_fsync, SYS_fdatasync};
    case Call::link: return {SYS_linkat};
    case Call::rename:
      return {
#ifdef SYS_rename
          SYS_rename,
#endif
#ifdef SYS_renameat
          SYS_renameat,
#endif
          SYS_renameat2};
  }
  return {};
}

}  // namespace

bool available() {
  if (this_arch == 0) return false;
  // prctl(PR_GET_SECCOMP) answers without changing anything.
  return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

bool refuse_unnamed_files() {
  std::vector<sock_filter> p = start();
  refuse_tmpfile_in(p, SYS_openat, 2);
#ifdef SYS_open
  refuse_tmpfile_in(p, SYS_open, 1);
#endif
  p.push_back(give(SECCOMP_RET_ALLOW));
  return install(p);
}

bool trap_calls(std::initializer_list<Call> calls) {
  std::vector<sock_filter> p = start();
  for (Call call : calls) {
    for (long nr : numbers_of(call)) {
      p.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1));
      p.push_back(give(SECCOMP_RET_TRAP));
    }
  }
  p.push_back(give(SECCOMP_RET_ALLOW));
  return install(p);
}

}  // namespace syscall_faults
