/*
 * Writes each finding as one JSON object on its own line as it arrives, and a summary object when
 * the run ends. Record asks for room for the longest possible line once, writes through a moving
 * pointer and commits at the end. The summary is put together in pieces by Key, Text and Number,
 * which write their comma first and so need a member before them in the object. End records the
 * non-dupe hosts before the summary, so the summary is the last line.
 */
#include "nvet/report/json_lines.h"

#include <charconv>
#include <cstring>

#include "nvet/report/closing.h"
#include "nvet/report/in_place.h"
#include "nvet/report/text_report.h"

namespace nvet {
namespace {

// Must accept the same bytes as FirstNotJsonPlain in in_place.h, which decides where EscapeFrom
// takes over.
bool Plain(unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

void PutCount(TextOut& out, Count v) {
  // A 64-bit number takes at most 20 characters, sign included.
  char tmp[24];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  out.Put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

// The escaping of PutJsonString from `s` on, written at `o`; with `spaced`
// every '_' as a blank.
[[gnu::noinline]] char* EscapeFrom(char* o, std::string_view s, bool spaced) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Reads the source and not the copy JsonString has already made at `o`: an escape is longer than
  // its byte, so the output runs over that copy.
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (Plain(c)) {
      *o++ = spaced && c == '_' ? ' ' : ch;
    } else if (c == '"' || c == '\\') {
      *o++ = '\\';
      *o++ = ch;
    } else {
      std::memcpy(o, "\\u00", 4);
      o[4] = kHex[c >> 4];
      o[5] = kHex[c & 15];
      o += 6;
    }
  }
  return o;
}

// The most bytes a text of `n` bytes takes as a JSON string.
constexpr std::size_t JsonSize(std::size_t n) { return 6 * n + 2; }

// `s` as a JSON string at `o` (room for JsonSize plus kSlack): copied as it
// is, then looked over for bytes to escape, sixteen at a time.
NVET_INLINE char* JsonString(char* o, std::string_view s, bool spaced) {
  *o++ = '"';
  in_place::Copy(o, s.data(), s.size());
  // The scan runs over the copy because it may read up to the next multiple of sixteen. The room
  // at `o` has slack for that, while the source may end at its last byte.
  const std::size_t plain = in_place::FirstNotJsonPlain(o, s.size());
  // This may also rewrite bytes beyond `plain`, which does no harm: the escaping or the closing
  // quote is written over them next.
  if (spaced) in_place::UnderscoresAsBlanks(o, plain);
  // For a_"b with `spaced`, plain is 2: the first two bytes become "a" and a blank, and EscapeFrom
  // adds \"b from the source.
  o = plain == s.size() ? o + plain : EscapeFrom(o + plain, s.substr(plain), spaced);
  *o++ = '"';
  return o;
}

template <std::size_t n>
char* Literal(char* o, const char (&text)[n]) {
  // The array's size includes the terminating zero, which is not copied.
  return in_place::Copy(o, text, n - 1);
}

// ,"key":"text"
template <std::size_t n>
char* Member(char* o, const char (&key)[n], std::string_view text) {
  return JsonString(Literal(o, key), text, false);
}

}  // namespace

void PutJsonString(TextOut& out, std::string_view text) {
  // Room is asked for the worst case; Commit then gets the end of what was really written.
  char* o = out.Room(JsonSize(text.size()) + in_place::kSlack);
  out.Commit(JsonString(o, text, false));
}

// The key goes out without escaping, so it must be a plain name.
void JsonLines::Key(std::string_view key) {
  out_.Put(',');
  out_.Put('"');
  out_.Put(key);
  out_.Put("\":");
}

void JsonLines::Text(std::string_view key, std::string_view value) {
  Key(key);
  PutJsonString(out_, value);
}

void JsonLines::Number(std::string_view key, Count value) {
  Key(key);
  PutCount(out_, value);
}

void JsonLines::Record(const Finding& f) {
  // Every text a record can hold is in this sum, whether or not its kind writes it. A new text
  // field must be added here, or the line could outgrow its room. With 100 bytes of text the
  // request is 600 + 256 + 32 = 888 bytes.
  const std::size_t texts = f.address.size() + f.sysop.size() + f.flag.size() + f.second.size() +
                            f.suggest.size() + f.valid.size() + f.character.size() + f.speed.size() +
                            f.phone.size() + f.number.size() + f.detail.size();
  // The keys, the kind's and level's names, the line number and the JSON
  // strings' quotes take less than 256 bytes.
  char* o = out_.Room(6 * texts + 256 + in_place::kSlack);
  o = Literal(o, "{\"kind\":\"");
  const std::string_view kind = KindName(f.kind), level = LevelName(f.level);  // plain names
  o = in_place::Copy(o, kind.data(), kind.size());
  o = Literal(o, "\",\"level\":\"");
  o = in_place::Copy(o, level.data(), level.size());
  o = Literal(o, "\",\"line\":");
  o = std::to_chars(o, o + 24, f.line).ptr;
  o = Member(o, ",\"address\":", f.address);
  // Only the sysop may have its underscores shown as blanks, and only for kinds with the spaced
  // form; Member leaves them alone.
  o = JsonString(Literal(o, ",\"sysop\":"), f.sysop, SysopFormOf(f.kind) == SysopForm::kSpaced);
  switch (f.kind) {
    case Kind::kEmbeddedSpace:
    case Kind::kDuplicateFlag:
    case Kind::kUnknownFlag:
      o = Member(o, ",\"flag\":", f.flag);
      break;
    case Kind::kSuggest:
      o = Member(o, ",\"flag\":", f.flag);
      o = Member(o, ",\"suggest\":", f.suggest);
      break;
    case Kind::kFalseU:
      o = Member(o, ",\"flag\":", f.flag);
      o = Member(o, ",\"valid\":", f.valid);
      break;
    case Kind::kMultipleX:
    case Kind::kExclusive:
      // The first key brings the opening bracket and the second is a bare comma, which gives
      // ,"pair":["A","B"].
      o = Member(o, ",\"pair\":[", f.flag);
      o = Member(o, ",", f.second);
      *o++ = ']';
      break;
    case Kind::kOutOfRange:
      o = Member(o, ",\"char\":", f.character);
      break;
    case Kind::kBadSpeed:
      o = Member(o, ",\"speed\":", f.speed);
      break;
    case Kind::kPhoneError:
    case Kind::kNonDupeHost:
      o = Member(o, ",\"phone\":", f.phone);
      break;
    case Kind::kNodeZero:
    case Kind::kDupeZone:
    case Kind::kDupeRegion:
    case Kind::kDupeHost:
    case Kind::kDupeHub:
    case Kind::kDupeNode:
    case Kind::kTooManyFlags:  // the number of elements of the flag field
      o = Member(o, ",\"number\":", f.number);
      break;
    case Kind::kEmptyFlag:
    case Kind::kTrailingComma:
    case Kind::kNakedU:
    case Kind::kLongU:
    case Kind::kMultipleU:
    case Kind::kIsolatedHub:
      break;
    default:
      if (IsFtsKind(f.kind)) {
        // Written even when empty, unlike the detail of the other kinds below.
        o = Member(o, ",\"detail\":", f.detail);
        break;
      }
      // Kinds of other checks: whatever texts they hold.
      if (!f.flag.empty()) o = Member(o, ",\"flag\":", f.flag);
      if (!f.detail.empty()) o = Member(o, ",\"detail\":", f.detail);
      break;
  }
  o = Literal(o, "}\n");
  out_.Commit(o);
}

void JsonLines::Begin(const RunHeader&) {}

void JsonLines::EntryFindings(std::span<const Finding> findings) {
  for (const Finding& f : findings) Record(f);
}

void JsonLines::FileFindings(std::span<const Finding> findings) {
  for (const Finding& f : findings) Record(f);
}

void JsonLines::End(const Summary& s) {
  s.non_dupe_hosts.ForEachHost([this](const Finding& host) { Record(host); });
  const Options& o = s.options;
  const Totals& t = s.totals;
  out_.Put("{\"kind\":\"summary\"");
  Text("version", VERSION);
  Text("nodelist", o.ShownName());
  Text("config", o.CFGNAME);
  Key("switches");
  const std::pair<std::string_view, bool> switches[] = {{"ascii_check", o.CHECKASCII},
                                                        {"phone_check", o.CHECKPHONE},
                                                        {"full_host_check", o.NEEDALLDUPE},
                                                        {"count_report", o.KEEPCOUNT},
                                                        {"case_sensitivity", o.CASESENSITIVE}};
  // The separator doubles as the opening brace, so the list must not be empty: otherwise the
  // closing brace would stand alone.
  char sep = '{';
  for (const auto& [name, on] : switches) {
    out_.Put(sep);
    PutJsonString(out_, name);
    out_.Put(on ? ":true" : ":false");
    sep = ',';
  }
  out_.Put('}');
  Number("entries", t.NODECOUNT);
  Number("error_entries", t.ERRNODES);
  Count errors = 0;
  // Summed over the same rows that are listed next, so "errors" equals the sum of "subtotals". The
  // FTS kinds have totals of their own further down.
  for (const SubtotalRow& row : SubtotalRows()) errors += t.Of(row.kind);
  Number("errors", errors);
  Key("subtotals");
  sep = '{';
  for (const SubtotalRow& row : SubtotalRows()) {
    out_.Put(sep);
    // substr(1) throws on an empty label, so each label needs at least its leading blank.
    PutJsonString(out_, row.label.substr(1));  // without its leading blank
    out_.Put(':');
    PutCount(out_, t.Of(row.kind));
    sep = ',';
  }
  out_.Put('}');
  if (o.FTS) {
    // The standards' rules: their errors and warnings, and every kind.
    Number("fts_errors", t.FtsCount(Level::kError));
    Number("fts_warnings", t.FtsCount(Level::kWarning));
    Key("fts_counts");
    sep = '{';
    for (const KindInfo& k : kKinds) {
      if (!IsFtsKind(k.kind)) continue;
      out_.Put(sep);
      PutJsonString(out_, k.name);
      out_.Put(':');
      PutCount(out_, t.Of(k.kind));
      sep = ',';
    }
    out_.Put('}');
  }
  if (o.KEEPCOUNT) {
    const auto rows = [this](std::string_view key, std::span<const CountRow> list, bool pairs, Count isdn) {
      Key(key);
      out_.Put('[');
      // Unlike `sep` above, this is never printed; it only tells whether a comma is due. The
      // bracket is already out, so an empty list gives [].
      char between = '[';
      for (const CountRow& row : list) {
        if (between == ',') out_.Put(',');
        out_.Put('[');
        PutJsonString(out_, row.first);
        if (pairs) {
          out_.Put(',');
          PutJsonString(out_, row.second);
        }
        out_.Put(',');
        PutCount(out_, row.count);
        out_.Put(']');
        between = ',';
      }
      // ISDN is counted apart from the configured speeds and follows them as a last row, as in
      // [["9600",12],["ISDN",3]]. A count of zero leaves it out.
      if (isdn > 0) {
        if (between == ',') out_.Put(',');
        out_.Put("[\"ISDN\",");
        PutCount(out_, isdn);
        out_.Put(']');
      }
      out_.Put(']');
    };
    // Only the exclusive pairs write a second name in each row, and only the speeds take the ISDN
    // count.
    rows("valid", s.valid, false, 0);
    rows("speeds", s.speeds, false, t.ISDNCOUNT);
    rows("exclusive", s.exclusive, true, 0);
    Key("totals");
    const std::pair<std::string_view, Count> figures[] = {
        {"lines", t.TOTALLINES()}, {"nodes", t.NodesTotal()},   {"admin", t.ADMINCOUNT()},
        {"zones", t.ZONECOUNT},    {"regions", t.REGIONCOUNT},  {"nets", t.NETCOUNT},
        {"hubs", t.HUBCOUNT},      {"no_dial", t.NODIALCOUNT()}, {"pvt", t.PVTCOUNT},
        {"hold", t.HOLDCOUNT},     {"down", t.DOWNCOUNT}};
    sep = '{';
    for (const auto& [name, count] : figures) {
      out_.Put(sep);
      PutJsonString(out_, name);
      out_.Put(':');
      PutCount(out_, count);
      sep = ',';
    }
    out_.Put('}');
  }
  out_.Put("}\n");
}

// The time taken is not recorded, so it cannot make the output of two runs differ.
void JsonLines::Elapsed(std::string_view) {}

}  // namespace nvet
