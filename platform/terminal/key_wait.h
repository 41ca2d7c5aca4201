#pragma once
// The key wait and job control: the program blocks until keys arrive (no
// busy polling), and a resize, Ctrl-Z or a resume are acted on there, never
// inside a handler, so that nothing interrupts curses half-way through its
// output.

#include "platform/terminal/terminal_state.h"

/// Takes SIGTSTP (unless inherited ignored), SIGWINCH and SIGCONT: they wait
/// while the screen is being drawn and come in only at the key wait.
void take_job_signals(Terminal& t);
/// Puts back the job signals' handlers and the signal mask as they were.
void give_job_signals_back();

/// Acts on what job control signals asked for since the last look: a
/// suspend (the terminal given back, taken again on resume), a resume, a
/// new size.  The grid shown is the last screen for a suspend.
void handle_job_signals(Terminal& t, const Grid& grid, int row, int column);

/// The wait after an Esc, from ESCDELAY, in milliseconds.
int esc_delay_from_environment();
