/*
 * Finds an id that is free as both user and group.
 */
#include "tests/support/files/unnamed_user.h"

#include <grp.h>
#include <pwd.h>

uid_t unnamed_user() {
  // Searched on the first call; later calls reuse the id.
  static const uid_t found = [] {
    uid_t id = 1001;
    while (::getpwuid(id) != nullptr || ::getgrgid(static_cast<gid_t>(id)) != nullptr) ++id;
    return id;
  }();
  return found;
}

std::string unnamed_user_text() { return "user " + std::to_string(unnamed_user()); }
