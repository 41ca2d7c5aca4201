#include "tests/support/files/child_process.h"

#include <grp.h>

#include <climits>

bool become_ordinary_user() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(ordinary_user) == 0 &&
         ::setuid(ordinary_user) == 0;
}

bool ordinary_user_can_work_here() {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  ChildEnd end = in_child([&] {
    if (!become_ordinary_user()) return 1;
    return ::chdir(here) == 0 && ::access(".", W_OK | X_OK) == 0 ? 0 : 1;
  });
  return end.status == 0;
}
