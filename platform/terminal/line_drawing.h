#pragma once
// Box drawing and shades on a terminal whose locale is not UTF-8: such a
// terminal still has the VT100's line-drawing set (terminfo's acsc), so a
// PC frame stays a frame instead of a row of "?".

/// The letter of the VT100 line-drawing set that shows the PC byte (as
/// curses' ACS_* name them: 'q' ACS_HLINE, 'x' ACS_VLINE, 'l' 'k' 'm' 'j'
/// the corners, 't' 'u' 'v' 'w' the tees, 'n' ACS_PLUS, 'a' ACS_CKBOARD,
/// '0' ACS_BLOCK), or 0 when the set has nothing for it.  The set has
/// single lines only: a double or mixed line shows as the single one of its
/// shape.  The three shades show as the one checkerboard, the full block as
/// the block; the half blocks have no likeness there.
char line_drawing_letter(unsigned char byte);
