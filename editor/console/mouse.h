#pragma once
// The mouse beside the keyboard: a click becomes the key the screen offers
// where it was clicked, read off the grid the user saw, so that no screen
// knows the mouse.  An offered key is shown as a letter or a key name in
// parentheses whose first character is highlighted (the printers of the
// screen layer draw them so; a field's typed text and user text in plain
// colours never count):
//   - a click anywhere on the text of a row that begins with such a mark
//     (a menu entry, an echo or an origin line of a page: "(A) - Games
//     (Doors)") is that key, whatever the text after it holds;
//   - elsewhere, a click on a mark, or on the word glued to it ("(Y)es",
//     "(D)on't"), is that key; inside a mark of several letters such as
//     "(Y/N)" or "(A-J)", a click on one of its letters is that letter;
//   - a click elsewhere on the text of a row that offers one key is that key;
//   - the wheel is PgUp (up) and PgDn (down) where the screen offers
//     "(Pg Up)" and "(Pg Dn)";
//   - any other click is nothing.

#include "editor/console/keys.h"
#include "platform/terminal/grid.h"
#include "platform/terminal/key_decoder.h"

/// The key text a mouse report stands for on `grid`, as the keyboard gives
/// it; empty when it stands for none.
KeyText key_of_mouse(const Grid& grid, const MouseReport& report);
