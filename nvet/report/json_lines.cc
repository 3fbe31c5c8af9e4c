#include "nvet/report/json_lines.h"

#include <charconv>

#include "nvet/report/closing.h"
#include "nvet/report/text_report.h"

namespace nvet {
namespace {

bool Plain(unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

void PutCount(TextOut& out, Count v) {
  char tmp[24];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  out.Put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

// The sysop as the report prints it: underscores as blanks unless the kind's
// listing shows it as read.
void PutSysop(TextOut& out, const Finding& f) {
  if (SysopFormOf(f.kind) == SysopForm::kAsRead) {
    PutJsonString(out, f.sysop);
    return;
  }
  char spaced[256];
  if (f.sysop.size() <= sizeof spaced) {
    for (std::size_t i = 0; i < f.sysop.size(); ++i) spaced[i] = f.sysop[i] == '_' ? ' ' : f.sysop[i];
    PutJsonString(out, std::string_view(spaced, f.sysop.size()));
    return;
  }
  std::string copy(f.sysop);
  for (char& c : copy) c = c == '_' ? ' ' : c;
  PutJsonString(out, copy);
}

}  // namespace

void PutJsonString(TextOut& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (Plain(c)) continue;
    out.Put(text.substr(from, i - from));
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.Put(std::string_view(escaped, 2));
    } else {
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.Put(std::string_view(escaped, 6));
    }
    from = i + 1;
  }
  out.Put(text.substr(from));
  out.Put('"');
}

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
  out_.Put("{\"kind\":");
  PutJsonString(out_, KindName(f.kind));
  Text("level", LevelName(f.level));
  Number("line", f.line);
  Text("address", f.address);
  Key("sysop");
  PutSysop(out_, f);
  const auto pair = [this, &f] {
    Key("pair");
    out_.Put('[');
    PutJsonString(out_, f.flag);
    out_.Put(',');
    PutJsonString(out_, f.second);
    out_.Put(']');
  };
  switch (f.kind) {
    case Kind::kEmbeddedSpace:
    case Kind::kDuplicateFlag:
    case Kind::kUnknownFlag:
      Text("flag", f.flag);
      break;
    case Kind::kSuggest:
      Text("flag", f.flag);
      Text("suggest", f.suggest);
      break;
    case Kind::kFalseU:
      Text("flag", f.flag);
      Text("valid", f.valid);
      break;
    case Kind::kMultipleX:
    case Kind::kExclusive:
      pair();
      break;
    case Kind::kOutOfRange:
      Text("char", f.character);
      break;
    case Kind::kBadSpeed:
      Text("speed", f.speed);
      break;
    case Kind::kPhoneError:
    case Kind::kNonDupeHost:
      Text("phone", f.phone);
      break;
    case Kind::kNodeZero:
    case Kind::kDupeZone:
    case Kind::kDupeRegion:
    case Kind::kDupeHost:
    case Kind::kDupeHub:
    case Kind::kDupeNode:
    case Kind::kTooManyFlags:  // the number of elements of the flag field
      Text("number", f.number);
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
        Text("detail", f.detail);
        break;
      }
      // Kinds of other checks: whatever texts they hold.
      if (!f.flag.empty()) Text("flag", f.flag);
      if (!f.detail.empty()) Text("detail", f.detail);
      break;
  }
  out_.Put("}\n");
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
  for (const SubtotalRow& row : SubtotalRows()) errors += t.Of(row.kind);
  Number("errors", errors);
  Key("subtotals");
  sep = '{';
  for (const SubtotalRow& row : SubtotalRows()) {
    out_.Put(sep);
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
      if (isdn > 0) {
        if (between == ',') out_.Put(',');
        out_.Put("[\"ISDN\",");
        PutCount(out_, isdn);
        out_.Put(']');
      }
      out_.Put(']');
    };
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

void JsonLines::Elapsed(std::string_view) {}

}  // namespace nvet
