#include "shared/number_text.h"

#include <locale.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

locale_t c_locale() {
  static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  return c;
}

/// The digits of a decimal number and its exponent: value = d.ddd x 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

/// Whether the decimal reads back as `value` (which is positive).
bool reads_back(const Decimal& d, double value) {
  std::string text =
      d.digits + "e" + std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
  return ::strtod_l(text.c_str(), nullptr, c_locale()) == value;
}

/// The neighbour of `d` one unit of its last digit up or down, with as
/// many digits; false where there is none (a carry or borrow would change
/// the number of digits).
bool neighbour(Decimal d, int step, Decimal& out) {
  std::string& s = d.digits;
  int i = static_cast<int>(s.size()) - 1;
  for (; i >= 0; --i) {
    if (step > 0 ? s[i] != '9' : s[i] != '0') break;
    s[i] = step > 0 ? '0' : '9';
  }
  if (i < 0) return false;
  s[i] = static_cast<char>(s[i] + step);
  if (s[0] == '0') return false;
  out = d;
  return true;
}

/// The shortest decimal of a positive finite value that reads back as it,
/// the nearest to it of those as short.  printf rounds correctly: its p
/// digits are the nearest of p digits; where they do not read back, one of
/// their two neighbours may still (below a power of two the interval that
/// reads back is narrower on one side), and no number further off can.
Decimal shortest_decimal(double value) {
  char text[64];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(text, sizeof text, "%.*e", p - 1, value);
    std::string_view t(text);
    std::size_t e = t.find('e');
    Decimal d;
    d.digits = std::string(t.substr(0, 1)) +
               std::string(t.substr(std::min<std::size_t>(2, e), e > 1 ? e - 2 : 0));
    d.exponent = std::atoi(text + e + 1);
    if (reads_back(d, value)) return d;
    Decimal other;
    for (int step : {1, -1}) {
      if (neighbour(d, step, other) && reads_back(other, value)) return other;
    }
  }
  // 17 digits always read back; not reached.
  Decimal d;
  std::snprintf(text, sizeof text, "%.16e", value);
  d.digits = std::string(1, text[0]) + std::string(text + 2, 16);
  d.exponent = std::atoi(std::strchr(text, 'e') + 1);
  return d;
}

void trim_zeros(Decimal& d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

/// The plain form.  A whole number from 2^53 on is written with all its
/// digits, exactly, as printf writes it (so does to_chars), not the shortest
/// digits followed by zeros.
std::string plain(const Decimal& d, double magnitude) {
  const int n = static_cast<int>(d.digits.size());
  if (magnitude >= 0x1p53) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", magnitude);
    return text;
  }
  if (d.exponent >= n - 1)
    return d.digits + std::string(static_cast<std::size_t>(d.exponent - (n - 1)), '0');
  if (d.exponent >= 0) {
    return d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
  }
  return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
}

std::string with_exponent(const Decimal& d) {
  std::string out = d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  int e = d.exponent;
  out += e < 0 ? "e-" : "e+";
  if (e < 0) e = -e;
  if (e < 10) out += '0';
  return out + std::to_string(e);
}

double magnitude_of(double value) { return value < 0 ? -value : value; }

/// The sign, and the decimal of the magnitude; false for zero, infinity and
/// NaN, whose text is then in `sign`.
bool split(double value, std::string& sign, Decimal& d) {
  sign = __builtin_signbit(value) ? "-" : "";
  if (value != value) {
    sign = "nan";
    return false;
  }
  if (value > DBL_MAX || value < -DBL_MAX) {
    sign += "inf";
    return false;
  }
  if (value == 0) {
    sign += "0";
    return false;
  }
  d = shortest_decimal(magnitude_of(value));
  trim_zeros(d);
  return true;
}

}  // namespace

namespace {

/// The digits of a whole number from -99,999 to 99,999 but 0, or an empty
/// text for any other value.  Both forms give these digits, and the
/// exponent form is never shorter below 100,000 (1e+05), so they are the
/// shortest text: an area number or a count, as sets hold them, without
/// the search for the shortest digits.
std::string small_whole_text(double value) {
  if (!(value >= -99999 && value <= 99999) || value == 0) return {};
  const int whole = static_cast<int>(value);
  if (static_cast<double>(whole) != value) return {};
  char text[8];
  char* end = text + sizeof text;
  char* at = end;
  for (int rest = whole < 0 ? -whole : whole; rest > 0; rest /= 10)
    *--at = static_cast<char>('0' + rest % 10);
  if (whole < 0) *--at = '-';
  return std::string(at, end);
}

}  // namespace

std::string shortest_text(double value) {
  if (std::string small = small_whole_text(value); !small.empty()) return small;
  std::string sign;
  Decimal d;
  if (!split(value, sign, d)) return sign;
  std::string a = plain(d, magnitude_of(value)), b = with_exponent(d);
  return sign + (a.size() <= b.size() ? a : b);
}

std::string shortest_plain_text(double value) {
  if (std::string small = small_whole_text(value); !small.empty()) return small;
  std::string sign;
  Decimal d;
  if (!split(value, sign, d)) return sign;
  return sign + plain(d, magnitude_of(value));
}
