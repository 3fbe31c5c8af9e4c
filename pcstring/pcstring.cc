/*
 * Pads, trims and upper-cases bytes without shared state; PAD and UPSTR delegate to PADCH and
 * UpcaseInPlace.
 */
#include "pcstring/pcstring.h"

namespace pcstring {

std::string PADCH(std::string_view s, char ch, std::size_t len) {
  std::string out(s);
  // The test keeps the unsigned difference from wrapping when the text is longer than len.
  if (out.size() < len) out.append(len - out.size(), ch);
  return out;
}

std::string PAD(std::string_view s, std::size_t len) { return PADCH(s, ' ', len); }

std::string LEFTPADCH(std::string_view s, char ch, std::size_t len) {
  std::string out;
  if (s.size() < len) out.assign(len - s.size(), ch);
  out.append(s);
  return out;
}

// The result points into the caller's bytes and must not outlive them; the unsigned casts keep
// bytes from 128 up where char is signed.
std::string_view TRIM(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  return s;
}

std::string UPSTR(std::string_view s) {
  std::string out(s);
  UpcaseInPlace(out);
  return out;
}

void UpcaseInPlace(std::string& s) {
  for (char& c : s) c = UpcaseByte(c);
}

}  // namespace pcstring
