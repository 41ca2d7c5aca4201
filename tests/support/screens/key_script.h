#pragma once
// Keys for a screen under test, written as a readable script.

#include <deque>
#include <string_view>

#include "editor/console/keys.h"

/// Key texts from a readable script: each character is its own key, and a
/// name in braces is an extended or special key: {Enter} {Esc} {Bs} {Tab}
/// {ShiftTab} {Up} {Down} {Left} {Right} {Ins} {Del} {Home} {End} {PgUp}
/// {PgDn} {F1}..{F10} {AltF1}..{AltF10} {AltA}..{AltZ} {Nul} {CtrlZ}, or a
/// byte in hex such as {x1b}.  "{{" is a literal "{".  A bad script throws
/// std::invalid_argument.
std::deque<KeyText> keys(std::string_view script);
