/*
 * Tests whether a text has one of the accepted address, port or phone forms. The helpers in the
 * unnamed namespace judge a character, a label or an octet, and the public functions cut the text
 * into parts and apply them. IPv6 text alone is left to inet_pton. IsEmailAddress passes its
 * domain to IsServerAddress, which tries the three server forms in turn. No state is kept between
 * calls.
 */
#include "nvet/check/fts_address.h"

#include <arpa/inet.h>

#include <cstring>

#include "nvet/check/fts_tables.h"

namespace nvet::fts {
namespace {

// Plain ASCII ranges keep the result independent of the locale, and a negative char is simply no
// letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLabel(std::string_view l) {
  if (l.empty() || l.size() > 63 || l.front() == '-' || l.back() == '-') return false;
  for (const char c : l) {
    if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
  }
  return true;
}

// The value of a run of at most nine digits.
unsigned Value(std::string_view digits) {
  // Callers check the length and the digits first; nine digits stay below 2^32, so the sum cannot
  // wrap.
  unsigned v = 0;
  for (const char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// A decimal number 0 to 255 without a leading zero.
bool IsOctet(std::string_view s) {
  if (s.empty() || s.size() > 3 || !AllDigits(s)) return false;
  if (s.size() > 1 && s[0] == '0') return false;
  return Value(s) <= 255;
}

// The characters of an unquoted local part besides letters and digits.
constexpr std::string_view kLocalSpecials = "!#$%&'*+-/=?^_`{|}~";

}  // namespace

bool AllDigits(std::string_view s) {
  for (const char c : s) {
    if (!IsDigit(c)) return false;
  }
  // The loop finds no fault in an empty text, so emptiness is refused here; ParsePort relies on
  // that.
  return !s.empty();
}

bool IsFqdn(std::string_view s) {
  // Only one dot goes, before the length is measured: "a.b.." still ends in an empty label and
  // fails.
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  if (s.empty() || s.size() > 253) return false;
  std::size_t labels = 0;
  std::string_view last;
  for (std::size_t start = 0;;) {
    const std::size_t dot = s.find('.', start);
    const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (!IsLabel(label)) return false;
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // IsLabel has passed at least one label, so last is not empty.
  return labels >= 2 && IsLetter(last.front());
}

bool IsIpv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = s.find('.');
    // True when a dot is missing in the first three rounds or present in the fourth: "192.0.2"
    // fails in the third, "192.0.2.1.5" in the fourth.
    if ((part < 3) == (dot == std::string_view::npos)) return false;
    if (!IsOctet(s.substr(0, dot))) return false;
    if (part < 3) s.remove_prefix(dot + 1);
  }
  return true;
}

bool IsBracketedIpv6(std::string_view s) {
  // The longest textual form: 8 groups of 4 and 7 colons, or 6 groups with
  // a dotted quad at the end (45 characters).
  if (s.size() < 4 || s.size() > 47 || s.front() != '[' || s.back() != ']') return false;
  char text[48];
  // inet_pton needs a terminated string, which a view does not promise. At most 45 characters are
  // copied.
  std::memcpy(text, s.data() + 1, s.size() - 2);
  text[s.size() - 2] = '\0';
  in6_addr addr;
  return ::inet_pton(AF_INET6, text, &addr) == 1;
}

bool IsServerAddress(std::string_view s) { return IsIpv4(s) || IsBracketedIpv6(s) || IsFqdn(s); }

bool IsEmailAddress(std::string_view s) {
  const std::size_t at = s.find('@');
  if (at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = s.substr(0, at);
  if (local.empty() || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos) {
    return false;
  }
  for (const char c : local) {
    if (!IsLetter(c) && !IsDigit(c) && c != '.' && kLocalSpecials.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return IsServerAddress(s.substr(at + 1));
}

std::optional<std::uint32_t> ParsePort(std::string_view s) {
  if (s.size() > 5 || !AllDigits(s)) return std::nullopt;
  const std::uint32_t v = Value(s);
  if (v < 1 || v > kMaxPort) return std::nullopt;
  return v;
}

bool IsIpPhone(std::string_view phone) {
  // A phone shorter than the prefix gives a shorter substr and compares unequal, so the next
  // substr starts within the text.
  if (phone.substr(0, kIpPhonePrefix.size()) != kIpPhonePrefix) return false;
  std::string_view rest = phone.substr(kIpPhonePrefix.size());
  for (int part = 0; part < 4; ++part) {
    const std::size_t dash = rest.find('-');
    if ((part < 3) == (dash == std::string_view::npos)) return false;
    // Digits and dashes in a phone field: leading zeros are no fault there.
    const std::string_view octet = rest.substr(0, dash);
    if (octet.empty() || octet.size() > 3 || !AllDigits(octet)) return false;
    // IsOctet would refuse "010"; Value reads it as 10.
    if (Value(octet) > 255) return false;
    if (part < 3) rest.remove_prefix(dash + 1);
  }
  return true;
}

}  // namespace nvet::fts
