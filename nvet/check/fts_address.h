// The forms of the Internet flags' arguments (FTS-5001 §5.9): a server
// address is a fully qualified domain name, an IPv6 address in square
// brackets or a dotted-quad IPv4 address; a port is a decimal number; an
// e-mail address is local@domain.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nvet::fts {

// A host name of at least two labels: each label 1 to 63 letters, digits and
// hyphens, neither beginning nor ending with a hyphen; the last label begins
// with a letter; at most 253 characters, one final dot allowed.
bool IsFqdn(std::string_view s);

// Four decimal numbers 0 to 255 separated by dots, without leading zeros.
bool IsIpv4(std::string_view s);

// "[", an IPv6 address in any of its textual forms, "]".
bool IsBracketedIpv6(std::string_view s);

// Any of the three server address forms.
bool IsServerAddress(std::string_view s);

// local@domain: a local part of the characters RFC 5322 allows unquoted
// (dots neither first, last nor doubled), a domain that is a server address.
bool IsEmailAddress(std::string_view s);

// A decimal port 1 to 65535 (at most five digits); nothing otherwise.
std::optional<std::uint32_t> ParsePort(std::string_view s);

// The IPv4 address of the phone form "000-a-b-c-d" (FTS-5000 §5.3 field 6).
bool IsIpPhone(std::string_view phone);

bool AllDigits(std::string_view s);

}  // namespace nvet::fts
