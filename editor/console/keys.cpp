#include "editor/console/keys.h"

#include "platform/terminal/terminal.h"

namespace {

KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

}  // namespace

// A terminal shows no function-key labels and sends no text bound to the
// function keys, so all that is left to set up is the names table.
void key_set_up(Console& c) {
  KeyNames& k = c.key_names;
  k.enter = "\r";
  k.backspace = "\b";
  k.esc = "\x1b";
  k.tab = "\t";
  k.shift_tab = extended(15);
  k.asterisk = "*";
  k.up = extended(72);
  k.down = extended(80);
  k.left = extended(75);
  k.right = extended(77);
  k.ins = extended(82);
  k.del = extended(83);
  k.home = extended(71);
  k.end = extended(79);
  k.pg_up = extended(73);
  k.pg_dn = extended(81);
  for (int i = 0; i < 10; ++i) k.f[i] = extended(59 + i);
}

KeyText read_key(Console& c) {
  while (c.pending.empty()) {
    if (c.terminal == nullptr) throw KeysExhausted{};
    terminal_read_keys(*c.terminal, c.screen.cells, c.screen.row, c.screen.column, c.pending);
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
  for (char& ch : key) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  c.last_key = std::move(key);
}
