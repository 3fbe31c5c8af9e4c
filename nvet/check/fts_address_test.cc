/*
 * Runs the address checks over tables of texts with their expected answers. The first test puts
 * every row through all five address functions, so a text that one form accepts is also checked
 * against the others, and then builds long names to probe the length limits. The second does the
 * same for ports and IP phones. A mismatch prints the text of its row and the loop goes on.
 */
#include "nvet/check/fts_address.h"

#include <gtest/gtest.h>

namespace nvet::fts {
namespace {

// Rows fill these fields by position, so exchanging two flags still compiles but changes what is
// expected.
struct AddressCase {
  const char* text;
  bool fqdn, ipv4, ipv6, email;
};

TEST(FtsAddressTest, ServerAndEmailAddressForms) {
  const AddressCase cases[] = {
      // The standard's own examples (FTS-5001 §5.9, Multihomed systems).
      {"host1.example1.tld", true, false, false, false},
      {"host2.example2.tld", true, false, false, false},
      {"f1.n2.z3.binkp.net", true, false, false, false},
      {"bbs.example.com.", true, false, false, false},  // the absolute form
      {"xn--80ak6aa92e.com", true, false, false, false},
      {"localhost", false, false, false, false},  // not fully qualified
      {"bbs..example.com", false, false, false, false},
      {"-bbs.example.com", false, false, false, false},
      {"bbs-.example.com", false, false, false, false},
      {"my_bbs.example.com", false, false, false, false},
      {"bbs.example.123", false, false, false, false},  // no top-level domain of digits
      {"192.0.2.1", false, true, false, false},
      {"0.0.0.0", false, true, false, false},
      {"255.255.255.255", false, true, false, false},
      {"192.0.2.256", false, false, false, false},
      {"192.0.2", false, false, false, false},
      {"192.0.2.1.5", false, false, false, false},
      {"192.0.02.1", false, false, false, false},  // a leading zero
      {"[2001:db8::1]", false, false, true, false},
      {"[::1]", false, false, true, false},
      {"[::ffff:192.0.2.1]", false, false, true, false},
      {"[2001:db8::g]", false, false, false, false},
      {"2001:db8::1", false, false, false, false},  // brackets are required
      {"[]", false, false, false, false},
      {"sysop@example.com", false, false, false, true},
      {"first.last+fido@mail.example.org", false, false, false, true},
      {"sysop@[192.0.2.1]", false, false, false, false},  // a literal is no server address in brackets
      {"sysop@192.0.2.1", false, false, false, true},
      {"sysop@localhost", false, false, false, false},
      {"@example.com", false, false, false, false},
      {"a@b@example.com", false, false, false, false},
      {".sysop@example.com", false, false, false, false},
      {"sys..op@example.com", false, false, false, false},
      {"sys op@example.com", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(IsFqdn(c.text), c.fqdn) << c.text;
    EXPECT_EQ(IsIpv4(c.text), c.ipv4) << c.text;
    EXPECT_EQ(IsBracketedIpv6(c.text), c.ipv6) << c.text;
    // The expected value is derived from the three flags, so a row needs no flag of its own for
    // it.
    EXPECT_EQ(IsServerAddress(c.text), c.fqdn || c.ipv4 || c.ipv6) << c.text;
    EXPECT_EQ(IsEmailAddress(c.text), c.email) << c.text;
  }
  // The whole name has 76 characters, far below 253, so only the label length can refuse it; the
  // next line takes the same name with the longest label allowed.
  EXPECT_FALSE(IsFqdn(std::string(64, 'a') + ".example.com"));  // a label of 64
  EXPECT_TRUE(IsFqdn(std::string(63, 'a') + ".example.com"));
  std::string long_name;
  while (long_name.size() < 251) long_name += "abcdefghi.";  // 260 characters
  // The 26 labels of nine letters and "com" are valid one by one, so the total of 263 characters
  // is the sole reason for refusal.
  EXPECT_FALSE(IsFqdn(long_name + "com"));  // above 253 characters
}

TEST(FtsAddressTest, PortsAndIpPhones) {
  const struct {
    const char* text;
    // Zero is free for this use because ParsePort accepts no value below 1.
    int port;  // 0: no port
  } ports[] = {{"1", 1}, {"24554", 24554}, {"65535", 65535}, {"00023", 23}, {"0", 0}, {"65536", 0},
               {"123456", 0}, {"", 0}, {"24a", 0}, {"-1", 0}, {"+23", 0}};
  for (const auto& p : ports) {
    const std::optional<std::uint32_t> got = ParsePort(p.text);
    // An empty result becomes 0 and so matches the rows without a port; the cast gives both sides
    // the same unsigned type.
    EXPECT_EQ(got.value_or(0), static_cast<std::uint32_t>(p.port)) << p.text;
  }
  const struct {
    const char* phone;
    bool ip;
  } phones[] = {{"000-192-0-2-1", true},  {"000-10-0-0-254", true},   {"000-010-000-000-001", true},
                {"000-192-0-2", false},   {"000-192-0-2-1-5", false}, {"000-192-0-2-256", false},
                {"000-192-0--1", false},  {"001-192-0-2-1", false},   {"-Unpublished-", false},
                {"1-800-555-0100", false}};
  // "000-192-0-2" runs out of dashes in the third round, and "000-192-0--1" has an empty third
  // number. Leading zeros pass here, unlike in the dotted form.
  for (const auto& p : phones) EXPECT_EQ(IsIpPhone(p.phone), p.ip) << p.phone;
}

}  // namespace
}  // namespace nvet::fts
