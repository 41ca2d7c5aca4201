/*
 * Remembers a variable, changes it, and restores it through the same helper.
 */
#include "tests/support/files/scoped_variable.h"

#include <cstdlib>
#include <utility>

namespace {

void set_or_unset(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedVariable::ScopedVariable(std::string n, std::optional<std::string> value)
    : name(std::move(n)) {
  // Copied before the change, which may invalidate getenv's pointer; a variable set to "" stays
  // distinct from an unset one.
  if (const char* v = std::getenv(name.c_str())) old = v;
  set_or_unset(name, value);
}

ScopedVariable::~ScopedVariable() { set_or_unset(name, old); }
