// Fuzz target: the line scanner's paths on arbitrary bytes. The input is cut
// into lines the way the reader does it (each scan starts behind the line end
// of the one before), once with CR alone ending lines and once with LF too;
// every path available on this processor must give the portable path's line
// ends and marks, and the marks must hold what the bytes in front of the end
// say: commas in order, each a comma, and the last odd and lower-case bytes
// being such bytes. Each input is scanned from a block of its own size, so
// that a read past its end shows under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_common.h"
#include "nvet/io/scan.h"

namespace {

std::string Describe(const nvet::LineMarks& m) {
  std::string s = "length " + std::to_string(m.length) + " commas";
  for (int k = 0; k < m.commas; ++k) s += " " + std::to_string(m.comma[k]);
  return s + " odd " + std::to_string(m.last_odd) + " lower " + std::to_string(m.last_lower);
}

bool SameMarks(const nvet::LineMarks& a, const nvet::LineMarks& b) {
  return a.length == b.length && a.commas == b.commas && std::memcmp(a.comma, b.comma, a.commas) == 0 &&
         a.last_odd == b.last_odd && a.last_lower == b.last_lower;
}

// Stops with the marks shown when `ok` is false (they are put into words
// only then: this runs for every line).
void Expect(bool ok, const char* what, const nvet::LineMarks& m) {
  if (!ok) nvet_fuzz::Expect(false, what, Describe(m));
}

void CheckMarks(const char* p, const nvet::LineMarks& m) {
  const std::size_t marked = std::min(m.length, nvet::LineMarks::kMarkedBytes);
  Expect(m.commas <= 7, "at most seven commas", m);
  for (int k = 0; k < m.commas; ++k) {
    Expect(m.comma[k] < marked && p[m.comma[k]] == ',', "a marked comma is a comma", m);
    Expect(k == 0 || m.comma[k] > m.comma[k - 1], "commas in order", m);
  }
  if (m.HasOdd()) {
    const auto c = static_cast<unsigned char>(p[m.last_odd]);
    Expect(m.last_odd < marked && (c < 0x20 || c > 0x7E), "the last odd byte is odd", m);
  }
  if (m.HasLower()) {
    Expect(m.last_lower < marked && p[m.last_lower] >= 'a' && p[m.last_lower] <= 'z',
           "the last lower-case byte is lower case", m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const char* b = bytes.get();
  const char* e = b + size;
  const auto paths = nvet::AvailableScanPaths();
  for (const bool lf : {false, true}) {
    const nvet::LineScanner portable(nvet::ScanPath::kPortable, lf);
    for (const char* p = b;;) {
      nvet::LineMarks want;
      const char* end = portable.Scan(p, e, want);
      nvet_fuzz::Expect(end >= p && end <= e && static_cast<std::size_t>(end - p) == want.length,
                        "the line end lies in the bytes and gives the length");
      nvet_fuzz::Expect(end == e || *end == '\r' || *end == 0x1A || (lf && *end == '\n'),
                        "a line ends at a line end byte");
      CheckMarks(p, want);
      for (const nvet::ScanPath path : paths) {
        nvet::LineMarks got;
        const char* got_end = nvet::LineScanner(path, lf).Scan(p, e, got);
        if (got_end != end || !SameMarks(got, want)) {
          nvet_fuzz::Expect(false, "every path gives the portable path's marks",
                            "path " + std::to_string(static_cast<int>(path)) + " at " + std::to_string(p - b) +
                                ": " + Describe(got) + " instead of " + Describe(want));
        }
      }
      if (end == e) break;
      p = end + 1;
    }
  }
  return 0;
}
