#pragma once
// Numbers as text in their shortest form: the fewest digits that read back
// as the same double, and of those the nearest to it.  The same text as
// std::to_chars gives, made with the C library's printf and strtod in the C
// locale, so that the programs need no maths library.

#include <string>

/// The shortest text, in plain or exponent form, whichever is shorter
/// (plain when both are as long): 7, -5, 2.5, 1e+300.
std::string shortest_text(double value);
/// The shortest digits written plainly, never with an exponent:
/// 7, -5, 2.5, 1 and 300 zeros.
std::string shortest_plain_text(double value);
