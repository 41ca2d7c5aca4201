#pragma once
// The terminal's modes: the editor's while it runs, and the ones it had,
// given back on every way out through the ending signals' slot.

#include "platform/terminal/terminal_state.h"

/// The modes of the editor: keys one by one, unechoed and untranslated (so
/// Ctrl-S, Ctrl-Q, Ctrl-V and CR reach the decoder), while Ctrl-C and Ctrl-Z
/// keep signalling.  Ctrl-\ is typed text, as every other Ctrl key on a PC:
/// only Ctrl-C is the break key.
void set_key_modes(const Terminal& t);

/// The alternate screen would take the last screen away when the program
/// ends.  newterm has asked for the switch to it, and the endwin after it
/// for the switch back: from then on curses is kept from switching again.
void keep_to_normal_screen();

/// Sends the mouse modes to the terminal again after it was given back (a
/// suspend), where the program turned them on.
void mouse_modes_taken(const Terminal& t);

/// The terminal is in the editor's modes: from now on every way out gives
/// it back (the handlers too), with the text prepare_leave_text made.
void modes_taken(const Terminal& t);
/// Gives the terminal back now, the last screen left as it is.  Unless
/// `may_block`, the text that places the cursor goes only as far as the
/// terminal takes it at once.
void give_modes_back(bool may_block);
