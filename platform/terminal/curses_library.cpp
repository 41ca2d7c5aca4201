#include "platform/terminal/curses_library.h"

#include <dlfcn.h>

#include <type_traits>

Curses curses;

namespace {

/// Loads the library and looks up every symbol; empty, or why not.
std::string load() {
  // The library of the headers the program was built with, by the name
  // the loader knows it by (KEST_CURSES_LIBRARY, from the build).
  void* library = dlopen(KEST_CURSES_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::string("the screens need the curses library: ") + dlerror();
  std::string missing;
  auto find = [&](auto& address, const char* name) {
    address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(dlsym(library, name));
    if (address == nullptr && missing.empty()) missing = name;
  };
#define KEST_FIND_CURSES_SYMBOL(name) find(curses.name, #name);
  KEST_CURSES_SYMBOLS(KEST_FIND_CURSES_SYMBOL)
#undef KEST_FIND_CURSES_SYMBOL
  if (missing.empty()) return {};
  curses = Curses{};
  return "the curses library " KEST_CURSES_LIBRARY " has no " + missing +
         ": it is not the one the program was built for";
}

}  // namespace

bool load_curses(std::string& problem) {
  static const std::string why_not = load();
  problem = why_not;
  return why_not.empty();
}
