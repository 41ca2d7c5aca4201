#pragma once
// ncursesw, loaded when the screens start and not before: the batch modes
// (--import, --export, --version) never load it.  Loading it with the
// program and binding its some 500 symbols at every start was about a fifth
// of a batch run.  The terminal backend calls curses through this table
// alone: the program is not linked with the library, so a call past it
// fails the link.
//
// The header gives the types, constants and colour macros; of its
// function-like macros none is used (clear(), refresh() and the like
// stand for wclear(stdscr), wrefresh(stdscr), which the table has).

#include <curses.h>
#include <term.h>

#include <string>

static_assert(!NCURSES_REENTRANT, "the variables of a reentrant curses are functions");

// Every curses function and variable the backend uses, by its own name.
#define KEST_CURSES_SYMBOLS(X)                                                                \
  X(cbreak) X(clearok) X(def_prog_mode) X(del_curterm) X(delscreen) X(endwin) X(has_colors)   \
  X(init_pair) X(intrflush) X(newterm) X(noecho) X(nonl) X(reset_prog_mode) X(resizeterm)     \
  X(setcchar) X(setupterm) X(start_color) X(tigetnum) X(tigetstr) X(tiparm) X(typeahead)      \
  X(use_default_colors) X(use_env) X(use_tioctl) X(wadd_wch) X(waddnstr) X(wattrset)          \
  X(wbkgrndset) X(wclear) X(werase) X(wmove) X(wrefresh)                                      \
  X(COLORS) X(COLOR_PAIRS) X(COLS) X(LINES) X(acs_map) X(cur_term) X(curscr) X(stdscr)

/// The address of each: a function's is called as it, a variable's is read
/// through it (*curses.LINES, *curses.stdscr).
struct Curses {
#define KEST_CURSES_MEMBER(name) decltype(&::name) name = nullptr;
  KEST_CURSES_SYMBOLS(KEST_CURSES_MEMBER)
#undef KEST_CURSES_MEMBER
};

/// The table, filled by load_curses.
extern Curses curses;

/// Loads the library and fills the table; once, later calls only say how
/// it went.  False, with `problem` saying why, when the library is missing
/// or lacks one of the symbols (an install that is broken).
bool load_curses(std::string& problem);
