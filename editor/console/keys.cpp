#include "editor/console/keys.h"

#include "editor/console/console.h"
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

KeyText read_key(Console& c) {
  if (c.before_key != nullptr) c.before_key(c.program);
  while (c.pending.empty()) {
    if (c.terminal == nullptr) throw KeysExhausted{};
    const Screen& s = c.screen;
    if (int signal = terminal_read_keys(*c.terminal, s.cells, s.row, s.column, c.pending)) {
      throw EndRequested{signal};
    }
  }
  KeyText key = std::move(c.pending.front());
  c.pending.pop_front();
  return key;
}

// Upper-casing touches every byte, the scan code of an extended key too: so
// Alt+F2 (NUL 105) arrives as NUL 73 and pages like PgUp, as it does on a PC.
void key_wait(Console& c) {
  KeyText key;
  while (key.empty()) key = read_key(c);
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
