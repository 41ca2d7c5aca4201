#pragma once
// An environment variable set for part of a test, since the drive folders,
// the rescue folders and the locale all come from the environment.

#include <optional>
#include <string>

/// Sets (or with nullopt unsets) an environment variable for the object's
/// life; its old value, or its absence, comes back afterwards.
struct ScopedVariable {
  ScopedVariable(std::string name, std::optional<std::string> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  std::string name;
  std::optional<std::string> old;
};
