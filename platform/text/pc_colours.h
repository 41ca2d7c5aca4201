#pragma once
// The PC's sixteen text colours on a modern terminal.  PC colour numbers run
// blue-first (1 blue, 4 red), the terminal's red-first (ANSI SGR 31 red, 34
// blue, and curses' COLOR_RED 1 ... COLOR_BLUE 4 are the same numbers): one
// table turns the one into the other for the picker's ANSI output and for
// the editor's curses colours alike.

#include <string>

/// The terminal's colour number (0-7, as ANSI and curses count) of PC colour
/// `pc` % 8.  A bright PC colour (8-15) is this one made bright.
constexpr int terminal_colour(int pc) {
  constexpr int of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return of_pc[pc & 7];
}

/// The ANSI SGR sequence that sets a PC foreground (16 added: blinking) on a
/// PC background, every other attribute reset.  A bright foreground takes
/// the bright colours (SGR 90-97).
inline std::string ansi_colours(int fg, int bg) {
  std::string sgr = "\x1b[0;";
  if (fg & 16) sgr += "5;";
  sgr += std::to_string(((fg & 8) ? 90 : 30) + terminal_colour(fg));
  sgr += ";" + std::to_string(40 + terminal_colour(bg)) + "m";
  return sgr;
}

/// How a terminal without colours (a VT100, a serial console) shows a PC
/// colour pair, so that a screen still tells its keys and bars from its
/// text.  The screens write their text in light cyan (11) or grey (7) on
/// black, and their keys, values, headings and warnings in the bright warm
/// colours: yellow (14), bright white (15), light magenta (13), light red
/// (12).  So:
///   - a background that is not black (title bars, input bars) is reverse
///     video;
///   - a foreground of 12-15 is bold;
///   - every other pair (the text) is plain.
/// Blink (16 added to the foreground) stays blink.
struct MonoLook {
  bool bold;
  bool reverse;
  bool operator==(const MonoLook&) const = default;
};
constexpr MonoLook mono_look(int fg, int bg) { return {(fg & 15) >= 12, (bg & 7) != 0}; }

/// What gives an ANSI terminal its own colours back.
inline constexpr const char ansi_reset[] = "\x1b[0m";
