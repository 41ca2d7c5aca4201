#pragma once
// How a program ends by a signal, for every program and mode: which signals
// end a program, which of them it must leave alone, and what it puts right
// on the way out.  No curses: the picker and the batch modes take their
// signals here as the editor does.
//
// The handlers only run async-signal-safe calls that never block: a
// terminal that has stopped reading (a stalled link) must not keep any
// signal from ending the program.  On the way out a handler removes a
// replace's temporary file (the file being replaced is whole either way),
// gives the terminal back (slot filled by whoever changed it) and ends the
// program by the signal with its default action, so that a shell reports
// 128 plus its number.

#include <fcntl.h>
#include <signal.h>
#include <termios.h>

#include <string_view>
#include <vector>

/// Every signal whose default action ends a program, the real-time ones too
/// (which are not constants).  SIGPIPE and SIGXFSZ are not among them: they
/// are ignored, so that a write fails and is reported.
const std::vector<int>& ending_signal_list();

/// SIGTERM and SIGHUP: they ask a program to end, and a program at its key
/// wait may keep what it holds first (defer_end_requests); every other
/// ending signal ends it at once.
bool asks_to_end(int signal_number);

/// Whether the program inherited `signal_number` as ignored (nohup, `trap ''
/// HUP`), as it stood before take_ending_signals first ran.  Such a signal
/// stays ignored: no handler of this program is ever put in its place.
bool inherited_ignored(int signal_number);

/// Takes the ending signals for the program: SIGPIPE and SIGXFSZ ignored,
/// and every ending signal not inherited ignored ends the program as above.
/// At the start of every program and mode; a second call changes nothing.
/// The handlers go in when there is first something to put right (a slot
/// below is filled, requests are deferred, or put_in_ending_handlers):
/// until then an ending signal's default action ends the program as the
/// handler would, and a run that never needs them (a check, a dry run, a
/// replace whose temporary file never has a name a handler could see) is
/// spared the fifty-odd system calls.
void take_ending_signals();
/// Puts the handlers in now, as the first filled slot would: before a
/// library (curses) that puts its own in where it finds the default.
void put_in_ending_handlers();

/// Puts `handler` in for `signal_number` with `flags`, unless the signal was
/// inherited ignored; the handler before it goes into `old` when not null.
void take_signal(int signal_number, void (*handler)(int), int flags, struct sigaction* old);

// ---------------------------------------------------------------------------
// A request to end (SIGTERM, SIGHUP)

/// From now on SIGTERM and SIGHUP only note the request (ending_signal
/// tells it), which interrupts a wait, and point standard output at
/// /dev/null, so that a write to a terminal that stopped reading ends at
/// once; the program is to keep what it must and end by the signal.  One that
/// has not ended two seconds later is ended by the signal all the same
/// (SIGALRM).  `on` false puts the ending handlers back.
void defer_end_requests(bool on);

/// The signal that asked the program to end while requests were deferred,
/// or 0.  The one way a program knows it is ending by a signal.
int ending_signal();
/// Notes a request to end as if `signal_number` had come (a terminal that
/// has gone counts as SIGHUP); a request already noted stays.  Returns the
/// request.
int note_end_request(int signal_number);

/// Once a request has been noted, nothing may wait for the terminal, which
/// may have stopped reading: points standard output at /dev/null and gives
/// the program two seconds more for its last lines.
void quiet_output_after_request();

/// Ends the program by `signal_number` with its default action, as it
/// would have ended without a handler; a signal inherited ignored ends it
/// with 128 plus its number instead, as a shell reports it.
[[noreturn]] void end_by_signal(int signal_number);

// ---------------------------------------------------------------------------
// Slot: what gives the terminal back, filled by whoever changed it

/// From now on the handlers give the terminal back: they write the text last
/// set (without blocking) to `fd`, then, when `modes` is not null, put those
/// terminal modes back on it.
void fill_give_back(int fd, const termios* modes);
/// The text that gives the terminal back (attributes off, cursor below the
/// last screen): kept in a fixed buffer, so that a handler can write it;
/// longer text is cut.  Safe to call while a handler may run.
void set_give_back_text(std::string_view text);
/// Gives the terminal back now, once, as the handlers would.  Unless
/// `may_block`, the text goes only as far as the terminal takes it at once.
/// Async-signal-safe.
void give_terminal_back(bool may_block);
/// Whether the terminal is given back by the slot (filled and not given back
/// since).
bool give_back_filled();
/// Empties the slot: nothing is left to give back.
void empty_give_back();

/// A last line for standard error, written by a handler (without blocking)
/// after it gave the terminal back: where the editor's rescue copy is.  Kept
/// in a fixed buffer; longer text is cut.  Empty: nothing to write.
void set_last_line_text(std::string_view text);

// ---------------------------------------------------------------------------
// Slot: the temporary file of a replace, filled by file writing

/// `path` (a host path shorter than PATH_MAX, seen from the folder handle
/// `folder`, or from the current folder) is the temporary file of a
/// replace in progress, to be removed if a signal ends the program.  The
/// handle must stay open while the slot is filled.  Call with the ending
/// signals held (EndingSignalsHeld).  `held_until_emptied`: the caller keeps
/// them held until it empties the slot, so that no handler can run
/// meanwhile and none need be put in for it (the slot still tells
/// remove_temporary_file).
void fill_temporary_file(std::string_view path, int folder = AT_FDCWD,
                         bool held_until_emptied = false);
/// No temporary file is in progress any more (renamed or removed).
void empty_temporary_file();
/// Removes the temporary file in progress, if there is one.  Async-signal-safe.
void remove_temporary_file();

/// Holds back the ending signals for the object's life, so that a step that
/// must not be cut in two runs whole.  Faults the program raises itself,
/// SIGSEGV and the like, are never held: the kernel would kill it at once.
struct EndingSignalsHeld {
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  sigset_t old;
};

// ---------------------------------------------------------------------------
// Slot: the rescue copy, filled by the editor

/// The step that keeps what the program holds when a signal asks it to end:
/// the editor's rescue copy of its open set.  Run in the program's own flow
/// by keep_before_ending, never in a handler: writing a file is not
/// async-signal-safe.
using RescueStep = void (*)(void* program);
void fill_rescue_slot(RescueStep step, void* program);
void empty_rescue_slot();
/// Runs the rescue step, if one is filled, once; the slot is empty after.
void keep_before_ending();
