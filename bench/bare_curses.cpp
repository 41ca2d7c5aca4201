// The floor for the editor's start-up: a curses program that starts the
// terminal the way the editor does (locale, newterm, colours), shows an empty
// screen once and stops.  Whatever the editor takes beyond this is its own.

#include <curses.h>

#include <clocale>
#include <cstdio>

int main() {
  std::setlocale(LC_ALL, "");
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    std::fprintf(stderr, "bare_curses: the terminal type is not known to curses\n");
    return 1;
  }
  cbreak();
  noecho();
  if (has_colors()) start_color();
  refresh();
  endwin();
  delscreen(screen);
  return 0;
}
