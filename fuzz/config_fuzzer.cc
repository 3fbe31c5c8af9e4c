// Fuzz target: the configuration reader on arbitrary bytes.
//
// Input: byte 0 chooses the case mode (bit 0 set: case-sensitive), the rest
// is the configuration file. READCFG reads it by name; its answer is compared
// with a small independent model of the file format:
//   - a UTF-8 byte order mark (EF BB BF) at the very start is skipped;
//   - a line ends at CR, CR LF or a lone LF; a 0x1A byte ends the file; of a
//     longer line only the first 255 bytes count;
//   - an empty line and a line holding ';' are skipped; every line counts for
//     the line number;
//   - the keyword is the text in front of the first blank, trimmed (bytes 0 to
//     32) and upper-cased (a to z); it must be VALID, SUGGEST, EXCLUSIVE or
//     SPEED, else the reader answers a bad line <n>;
//   - VALID, SUGGEST and EXCLUSIVE values are upper-cased unless the run is
//     case-sensitive, SPEED values never; every value keeps 32 bytes;
//   - without case sensitivity SUGGEST and EXCLUSIVE are sorted stably by
//     their first value, only the last of equal first values stays, and
//     SUGGEST loses its pairs whose two values are equal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "nvet/config/readcfg.h"

namespace {

using nvet::Pair;
using nvet_fuzz::Expect;
using nvet_fuzz::Show;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

std::string Up(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Keep32(std::string_view s) { return std::string(s.substr(0, std::min<std::size_t>(s.size(), 32))); }

std::vector<std::string_view> Lines(std::string_view f) {
  f = f.substr(0, f.find('\x1a'));
  std::vector<std::string_view> lines;
  std::size_t i = 0;
  while (i < f.size()) {
    std::size_t j = i;
    while (j < f.size() && f[j] != '\r' && f[j] != '\n') ++j;
    lines.push_back(f.substr(i, std::min<std::size_t>(j - i, 255)));
    if (j < f.size()) j += (f[j] == '\r' && j + 1 < f.size() && f[j + 1] == '\n') ? 2 : 1;
    i = j;
  }
  return lines;
}

struct Model {
  std::vector<std::string> valid, speeds;
  std::vector<Pair> suggest, excl;
  std::size_t bad_line = 0;  // 0: none
};

void SortKeepLast(std::vector<Pair>& t) {
  std::stable_sort(t.begin(), t.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
  std::vector<Pair> kept;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i + 1 < t.size() && t[i + 1].first == t[i].first) continue;
    kept.push_back(t[i]);
  }
  t = kept;
}

Model Expected(std::string_view file, bool cs) {
  Model m;
  const auto flag = [cs](std::string_view v) { return Keep32(cs ? std::string(v) : Up(v)); };
  const auto pair = [&flag](std::string_view v) {
    const std::size_t p = v.find(' ');
    const std::string_view first = p == std::string_view::npos ? std::string_view() : Trim(v.substr(0, p));
    const std::string_view rest = p == std::string_view::npos ? v : Trim(v.substr(p));
    const std::size_t q = rest.find(' ');
    const std::string_view second = q == std::string_view::npos ? rest : Trim(rest.substr(q));
    return Pair{flag(first), flag(second)};
  };
  std::size_t n = 0;
  for (const std::string_view line : Lines(file)) {
    ++n;
    if (line.empty() || line.find(';') != std::string_view::npos) continue;
    const std::size_t sp = line.find(' ');
    const std::string kw = sp == std::string_view::npos ? std::string() : Up(Trim(line.substr(0, sp)));
    const std::string_view value = sp == std::string_view::npos ? std::string_view() : Trim(line.substr(sp));
    if (kw == "VALID") {
      m.valid.push_back(flag(value));
    } else if (kw == "SUGGEST") {
      m.suggest.push_back(pair(value));
    } else if (kw == "EXCLUSIVE") {
      m.excl.push_back(pair(value));
    } else if (kw == "SPEED") {
      m.speeds.push_back(Keep32(value));
    } else {
      m.bad_line = n;
      return m;
    }
  }
  if (!cs) {
    SortKeepLast(m.suggest);
    std::erase_if(m.suggest, [](const Pair& p) { return p.first == p.second; });
    SortKeepLast(m.excl);
  }
  return m;
}

std::string ShowList(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += "[" + Show(e) + "] ";
  return s;
}
std::string ShowPairs(const std::vector<Pair>& v) {
  std::string s;
  for (const Pair& e : v) s += "[" + Show(e.first) + "|" + Show(e.second) + "] ";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool cs = (data[0] & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  static nvet_fuzz::MemFile cfg("nvet-fuzz-config");
  cfg.Set(file);

  nvet::ConfigTables r;
  const nvet::ConfigError error = nvet::READCFG(cfg.path(), cs, r);
  Expect(error.what != nvet::ConfigError::What::kNotFound && error.what != nvet::ConfigError::What::kReadFailed,
         "the configuration file was not read", error.message);

  // A UTF-8 byte order mark at the start is skipped; the lines are those of
  // the rest (their numbers too).
  const std::string_view kMark = "\xEF\xBB\xBF";
  const bool mark = file.starts_with(kMark);
  Expect(error.byte_order_mark == mark, "byte order mark", mark ? "not seen" : "seen where there is none");
  const Model m = Expected(mark ? file.substr(kMark.size()) : file, cs);
  if (m.bad_line != 0) {
    Expect(error.what == nvet::ConfigError::What::kBadLine, "a bad line must be refused");
    Expect(static_cast<std::size_t>(error.line) == m.bad_line, "bad-line number",
           "expected: " + std::to_string(m.bad_line) + "\nactual:   " + std::to_string(error.line));
    return 0;
  }
  Expect(error.what == nvet::ConfigError::What::kNone, "a configuration without a bad line was refused",
         "line " + std::to_string(error.line));
  Expect(r.VALID == m.valid, "VALID table",
         "expected: " + ShowList(m.valid) + "\nactual:   " + ShowList(r.VALID));
  Expect(r.SPEEDS == m.speeds, "SPEED table",
         "expected: " + ShowList(m.speeds) + "\nactual:   " + ShowList(r.SPEEDS));
  Expect(r.SUGGEST == m.suggest, "SUGGEST table",
         "expected: " + ShowPairs(m.suggest) + "\nactual:   " + ShowPairs(r.SUGGEST));
  Expect(r.EXCL == m.excl, "EXCLUSIVE table",
         "expected: " + ShowPairs(m.excl) + "\nactual:   " + ShowPairs(r.EXCL));
  return 0;
}
