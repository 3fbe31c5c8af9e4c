// Fuzz target: a nodediff applied to an old list, both arbitrary bytes. The
// input is "old list" "<<DIFF>>" "nodediff" (without the separator: all of it
// is the nodediff, the old list empty). Either the applier stops with a
// message naming a line of the nodediff, or it hands out a list of whole
// lines, each ended by CR LF and free of CR, LF and 0x1A, with one 0x1A at
// its end, whose first line's check value is the CRC of the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "nvet/io/input_file.h"
#include "nvet/io/nodediff.h"
#include "nvet/io/nodelist_crc.h"

namespace {

// Hands out a string in pieces of a few bytes, so that lines span reads.
class StringSource : public nvet::ByteSource {
 public:
  StringSource(std::string_view s, std::size_t step) : s_(s), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t take = std::min({n, step_, s_.size() - pos_});
    if (take == 0) return 0;
    std::memcpy(buf, s_.data() + pos_, take);
    pos_ += take;
    return take;
  }

 private:
  std::string_view s_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSep = "<<DIFF>>";
  const std::size_t at = in.find(kSep);
  const std::string_view old_list = at == std::string_view::npos ? std::string_view() : in.substr(0, at);
  const std::string_view diff = at == std::string_view::npos ? in : in.substr(at + kSep.size());
  const std::size_t step = 1 + size % 7;
  nvet::NodediffSource s(std::make_unique<StringSource>(old_list, step), std::make_unique<StringSource>(diff, step),
                         "nodelist 'old'", "nodediff 'diff'");
  std::string out;
  try {
    char buf[61];
    for (std::size_t n; (n = s.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  } catch (const nvet::InputError& e) {
    if (e.text.rfind("nodediff 'diff' line ", 0) != 0) Fail("message", e.text);
    return 0;
  }
  if (out.empty() || out.back() != 0x1A) Fail("no 0x1A at the end", std::to_string(out.size()));
  out.pop_back();
  nvet::NodelistCrc crc;
  std::string first;
  bool have_first = false;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) Fail("a line without CR LF", std::to_string(pos));
    const std::string_view line(out.data() + pos, end - pos);
    if (line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos) {
      Fail("a line end or 0x1A inside a line", std::to_string(pos));
    }
    if (!have_first) {
      first = line;
      have_first = true;
    }
    crc.AddLine(line);
    pos = end + 2;
  }
  const std::optional<std::uint16_t> said = nvet::HeaderCrc(first);
  if (!said || *said != crc.value()) Fail("a list handed out with a wrong check value", first);
  return 0;
}
