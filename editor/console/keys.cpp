#include "editor/console/keys.h"

#include "editor/console/console.h"
#include "editor/console/mouse.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/text/pc_case.h"

namespace {

KeyNames make_pc_key_names() {
  KeyNames k;
  k.enter = "\r";
  k.backspace = "\b";
  k.esc = "\x1b";
  k.tab = "\t";
  k.shift_tab = extended_key(scan_code::shift_tab);
  k.asterisk = "*";
  k.up = extended_key(scan_code::up);
  k.down = extended_key(scan_code::down);
  k.left = extended_key(scan_code::left);
  k.right = extended_key(scan_code::right);
  k.ins = extended_key(scan_code::ins);
  k.del = extended_key(scan_code::del);
  k.home = extended_key(scan_code::home);
  k.end = extended_key(scan_code::end);
  k.pg_up = extended_key(scan_code::pg_up);
  k.pg_dn = extended_key(scan_code::pg_dn);
  for (int i = 0; i < 10; ++i) k.f[i] = extended_key(scan_code::f1 + i);
  return k;
}

}  // namespace

const KeyNames& pc_key_names() {
  static const KeyNames names = make_pc_key_names();
  return names;
}

// A terminal shows no function-key labels and sends no text bound to the
// function keys, so all that is left to set up is the names table.
void key_set_up(Console& c) { c.key_names = pc_key_names(); }

namespace {

// A click is the key of what the user saw where the mouse was: the report
// is turned into that key at once, against the grid just shown, before a
// key typed ahead changes the screen.  The key keeps a mark in the queue,
// as a key that came by the mouse: a menu's or question's key wait takes
// it, the field editor does not (a click never types into a field).
constexpr char clicked_mark = '\xff';  // no key text is 0xFF and more

bool is_clicked(const KeyText& key) { return key.size() >= 2 && key[0] == clicked_mark; }

/// The mouse reports in the queue, from `from` on, as the keys they stand
/// for on the screen, or gone where they stand for none.
void take_mouse_reports(Console& c, std::size_t from) {
  for (auto i = c.pending.begin() + static_cast<std::ptrdiff_t>(from); i != c.pending.end();) {
    MouseReport report;
    if (!is_mouse_report(*i, &report)) {
      ++i;
      continue;
    }
    KeyText key = key_of_mouse(c.screen.cells, report);
    if (key.empty()) {
      i = c.pending.erase(i);
    } else {
      *i = clicked_mark + key;
      ++i;
    }
  }
}

/// The next key; one that came by the mouse only when `clicks`.
KeyText next_key(Console& c, bool clicks) {
  if (c.before_key != nullptr) c.before_key(c.program);
  for (;;) {
    while (c.pending.empty()) {
      if (c.terminal == nullptr) throw KeysExhausted{};
      const Screen& s = c.screen;
      if (int signal = terminal_read_keys(*c.terminal, s.cells, s.row, s.column, c.pending)) {
        throw EndRequested{signal};
      }
      take_mouse_reports(c, 0);
    }
    take_mouse_reports(c, 0);  // a script's reports, against the screen as it is
    if (c.pending.empty()) continue;
    KeyText key = std::move(c.pending.front());
    c.pending.pop_front();
    if (!is_clicked(key)) return key;
    if (clicks) return key.substr(1);
  }
}

}  // namespace

KeyText read_key(Console& c) { return next_key(c, false); }

// Upper-casing touches every byte, the scan code of an extended key too: so
// Alt+F2 (NUL 105) arrives as NUL 73 and pages like PgUp, as it does on a PC.
void key_wait(Console& c) {
  KeyText key;
  while (key.empty()) key = next_key(c, true);
  c.last_key = dos::ascii_upper(key);
}

char wait_for_answer(Console& c, std::string_view letters) {
  for (;;) {
    key_wait(c);
    if (c.last_key.size() == 1 && letters.find(c.last_key[0]) != std::string_view::npos) {
      return c.last_key[0];
    }
  }
}
