// The rules of the nodelist standards as data: one table per rule, each with
// the section of FTS-5000 (the distribution nodelist) or FTS-5001 (nodelist
// flags and user flags) it comes from. The checks (fts_fields, fts_flags,
// fts_file) read these tables and hold no rule of their own.
//
// Flag names are compared without regard to case (the standard itself writes
// V32b and V32B); the letters of a Txy flag keep their case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nvet::fts {

// ---- FTS-5000 ------------------------------------------------------------

// §5: "using only the ASCII (7 bit) character set"; printable ASCII is 20h to
// 7Eh, everything else a control character.
inline constexpr unsigned char kFirstPrintable = 0x20;
inline constexpr unsigned char kLastPrintable = 0x7E;

// §5: "nodelist maintainers should limit all lines to at most 157 characters
// (plus terminator)".
inline constexpr std::size_t kMaxLineLength = 157;

// §5: "The file itself must be terminated with a single EOF character (^Z,
// 1Ah), and no other data following."
inline constexpr char kEndOfFileChar = 0x1A;

// §5.2: the header's check value is "a 5-digit decimal check value"; its day
// number the 3-digit day of year of §4 (NODELIST.nnn).
inline constexpr std::size_t kDayDigits = 3;

// §5.3 field 1: the keyword is empty or exactly one of these.
inline constexpr std::string_view kKeywords[] = {"Zone", "Region", "Host", "Hub",
                                                 "Pvt",  "Hold",   "Down"};

// §5.3 field 2: "Type: integer; Range: 1 to 32767; Length: 1 to 5."
inline constexpr std::uint32_t kMinNumber = 1;
inline constexpr std::uint32_t kMaxNumber = 32767;
inline constexpr std::size_t kMaxNumberLength = 5;

// §5.3 field 5: "Type: string; Length: 1 to 36."
inline constexpr std::size_t kMinSysopLength = 1;
inline constexpr std::size_t kMaxSysopLength = 36;

// §5.3 field 6: "Length: 3 to 29; Characters: digits and dashes, or the exact
// string "-Unpublished-"", with "two or more numeric subfields separated by
// dashes". An IP-only node may give its IPv4 address with the country code
// 000 ("should only be used in exceptional circumstances").
inline constexpr std::size_t kMinPhoneLength = 3;
inline constexpr std::size_t kMaxPhoneLength = 29;
inline constexpr std::size_t kMinPhoneParts = 2;
inline constexpr std::string_view kUnpublished = "-Unpublished-";
inline constexpr std::string_view kIpPhonePrefix = "000-";

// §5.3 field 7: "Systems without a listed PSTN line must use 300".
inline constexpr std::string_view kNoPstnSpeed = "300";

// ---- FTS-5001 ------------------------------------------------------------

// §5.4: the file/update request flags; "all X? flags are mutually exclusive"
// (§5.11). Two of them in one entry are the classic "multiple 'X'" finding.
inline constexpr std::string_view kFileRequestFlags[] = {"XA", "XB", "XC", "XP",
                                                         "XR", "XW", "XX"};

// §5.6: mail period flags "#nn" or "!nn", nn the UTC hour; "the mail period
// flags may be strung together with no intervening commas, e.g. "#02#09"".
inline constexpr char kMailPeriodMarks[] = {'#', '!'};
inline constexpr unsigned kMaxHour = 23;

// §5.7: the letters of a Tyz flag: A 0:00, a 0:30, B 1:00, ... X 23:00,
// x 23:30. Index i of a letter is the half hour it stands for.
inline constexpr std::string_view kTimeLetters = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXx";
// Three-letter flags that begin with T and are no online times.
inline constexpr std::string_view kNotTimeFlags[] = {"TCP", "TEL", "TUX"};

// §5.9 .1: the Internet protocol flags, <flag>[:<server address>][:<port>],
// with their default ports ("A port number should only be specified if it
// is not the default port number for that protocol"); 0: none.
struct ProtocolFlag {
  std::string_view name;
  std::uint32_t default_port;
};
inline constexpr ProtocolFlag kProtocolFlags[] = {
    {"IBN", 24554}, {"IFC", 60179}, {"IFT", 21}, {"ITN", 23}, {"IVM", 3141}, {"IP", 0},
};
inline constexpr std::uint32_t kMaxPort = 65535;

// §5.9 .2: server address flags, <flag>:<server address>: the default
// address of the protocol flags that give none.
inline constexpr std::string_view kServerAddressFlags[] = {"INA"};

// §5.9 .4: e-mail protocol flags, <flag>[:email address].
inline constexpr std::string_view kEmailProtocolFlags[] = {"ITX", "IUC", "IMI", "ISE", "EVY", "EMA"};

// §5.9 .5: e-mail address flags, <flag>:<email address>.
inline constexpr std::string_view kEmailAddressFlags[] = {"IEM"};

// §5.11: "Only the smallest possible set of flags should be used": a flag
// and the flags it implies, as the standard's table writes them; and "the CM
// flag implies ICM".
struct Implies {
  std::string_view flag;
  std::string_view implied;  // names separated by blanks
};
inline constexpr Implies kImplies[] = {
    {"V32", "V22"},
    {"V32B", "V22 V32"},
    {"V34", "V22 V32 V32B"},
    {"V90C", "V22 V32 V32B V34"},
    {"V90S", "V22 V32 V32B V34"},
    {"V42", "MNP"},
    {"V42B", "V42 MNP"},
    {"V32T", "V22 V32 V32B"},
    {"VFC", "V22 V32 V32B"},
    {"HST", "MNP"},
    {"H14", "HST MNP"},
    {"H16", "HST H14 MNP V42 V42B"},
    {"X2C", "V22 V32 V32B V34"},
    {"X2S", "V22 V32 V32B V34"},
    {"ZYX", "V22 V32 V32B V42 V42B MNP"},
    {"Z19", "V22 V32 V32B V42 V42B MNP ZYX"},
    {"CM", "ICM"},
};

// §5.11: flags that cannot stand together: every flag of one group with
// every flag of the other. ("All X? flags are mutually exclusive" is
// kFileRequestFlags; "the CM flag is incompatible with any of the #??, !??
// or T?? flags" is the cm-time check.)
struct Incompatible {
  std::string_view group_a;  // names separated by blanks
  std::string_view group_b;
};
inline constexpr Incompatible kIncompatible[] = {
    {"V90C", "V90S"},
    {"X2C", "X2S"},
    {"HST H14 H16 X2S X2C", "ZYX Z19"},
};
inline constexpr std::string_view kContinuousMail = "CM";  // §5.1

// §6.1: "This string may contain one to thirty-two characters"; "The 32
// character limitation is per userflag".
inline constexpr std::size_t kMaxUserFlagLength = 32;

// §6.2: the coordinator flags of which not more than one entry in their
// scope may carry each; and NC, "ONLY to be used by the Network Coordinator
// of a net which has split the duties of NC and Host".
enum class Scope : std::uint8_t { kZone, kRegion, kNet };
struct CoordinatorFlag {
  std::string_view name;
  Scope scope;
};
inline constexpr CoordinatorFlag kCoordinatorFlags[] = {
    {"ZEC", Scope::kZone}, {"REC", Scope::kRegion}, {"RPK", Scope::kRegion},
    {"NEC", Scope::kNet},  {"NPK", Scope::kNet},
};
inline constexpr std::string_view kNetCoordinatorFlag = "NC";

}  // namespace nvet::fts
