#pragma once
// Faults the kernel itself injects into a test's child process, through a
// seccomp filter the child puts on itself: a file system without unnamed
// temporary files, or a system call that raises SIGSYS at the very moment
// the code reaches it (the worst moment for a signal to arrive).  The
// filter holds for the rest of the child's life; use it only after fork.

#include <initializer_list>

namespace syscall_faults {

/// True where this system lets a process filter its own system calls.
bool available();

/// From now on, opening an unnamed temporary file (O_TMPFILE) fails with
/// EOPNOTSUPP, as on a file system that has none.  False when refused.
bool refuse_unnamed_files();

/// Which system calls trap_calls stops at.
enum class Call { flush, link, rename };

/// From now on, the given calls raise SIGSYS before they run, so that its
/// handler sees the program exactly there.  False when refused.
bool trap_calls(std::initializer_list<Call> calls);

}  // namespace syscall_faults
