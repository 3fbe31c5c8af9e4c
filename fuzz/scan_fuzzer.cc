// Fuzz target: the line index's paths on arbitrary bytes. The input is
// indexed once with CR alone ending lines and once with LF too, and walked
// line by line the way the reader does it (each line starts behind the end of
// the one before). Every path available on this processor must give the
// portable path's line ends and marks, by NextEnd and MarksOf as by TakeLine, and the marks must hold what the bytes
// say: the line end is a line end byte, the commas are commas in order, the
// last odd and lower-case bytes are such bytes. Each input is indexed from a
// block of its own size, so that a read past its end shows under the address
// sanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "nvet/io/scan.h"

namespace {

std::string Describe(std::size_t end, const nvet::LineMarks& m) {
  std::string s = "end " + std::to_string(end) + " length " + std::to_string(m.length) + " commas";
  for (int k = 0; k < m.commas; ++k) s += " " + std::to_string(m.comma[k]);
  return s + " odd " + std::to_string(m.last_odd) + " lower " + std::to_string(m.last_lower);
}

bool SameMarks(const nvet::LineMarks& a, const nvet::LineMarks& b) {
  return a.length == b.length && a.commas == b.commas && std::memcmp(a.comma, b.comma, a.commas) == 0 &&
         a.last_odd == b.last_odd && a.last_lower == b.last_lower;
}

// Stops with the marks shown when `ok` is false (they are put into words
// only then: this runs for every line).
void Expect(bool ok, const char* what, std::size_t end, const nvet::LineMarks& m) {
  if (!ok) nvet_fuzz::Expect(false, what, Describe(end, m));
}

void CheckLine(const char* b, std::size_t size, bool lf, std::size_t from, std::size_t end,
               const nvet::LineMarks& m) {
  const char* p = b + from;
  Expect(end >= from && end <= size && m.length == end - from, "the line lies in the bytes", end, m);
  Expect(end == size || b[end] == '\r' || b[end] == 0x1A || (lf && b[end] == '\n'),
         "a line ends at a line end byte", end, m);
  const std::size_t marked = std::min(m.length, nvet::LineMarks::kMarkedBytes);
  Expect(m.commas <= 7, "at most seven commas", end, m);
  for (int k = 0; k < m.commas; ++k) {
    Expect(m.comma[k] < marked && p[m.comma[k]] == ',', "a marked comma is a comma", end, m);
    Expect(k == 0 || m.comma[k] > m.comma[k - 1], "commas in order", end, m);
  }
  if (m.HasOdd()) {
    const auto c = static_cast<unsigned char>(p[m.last_odd]);
    Expect(m.last_odd < marked && (c < 0x20 || c > 0x7E), "the last odd byte is odd", end, m);
  }
  if (m.last_lower != nvet::LineMarks::kNone) {
    Expect(m.last_lower < marked && p[m.last_lower] >= 'a' && p[m.last_lower] <= 'z',
           "the last lower-case byte is lower case", end, m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const char* b = bytes.get();
  const auto paths = nvet::AvailableScanPaths();
  std::vector<std::unique_ptr<nvet::LineIndex>> indexes;
  for (const nvet::ScanPath path : paths) indexes.push_back(std::make_unique<nvet::LineIndex>(size, path));
  for (const bool lf : {false, true}) {
    for (auto& index : indexes) index->Build(b, size, lf);
    const nvet::LineIndex& portable = *indexes.front();
    for (std::size_t from = 0;;) {
      const std::size_t end = portable.NextEnd(from);
      nvet::LineMarks want;
      portable.MarksOf(from, end, want);
      CheckLine(b, size, lf, from, end, want);
      for (const auto& index : indexes) {
        nvet::LineMarks taken;
        const std::size_t taken_end = index->TakeLine(from, taken);
        if (taken_end != end || !SameMarks(taken, want)) {
          nvet_fuzz::Expect(false, "the reader's walk gives the line end and marks",
                            "path " + std::to_string(static_cast<int>(index->path())) + " at " +
                                std::to_string(from) + ": " + Describe(taken_end, taken) + " instead of " +
                                Describe(end, want));
        }
      }
      for (std::size_t k = 1; k < indexes.size(); ++k) {
        const std::size_t got_end = indexes[k]->NextEnd(from);
        nvet::LineMarks got;
        indexes[k]->MarksOf(from, got_end, got);
        if (got_end != end || !SameMarks(got, want)) {
          nvet_fuzz::Expect(false, "every path gives the portable path's marks",
                            "path " + std::to_string(static_cast<int>(paths[k])) + " at " + std::to_string(from) +
                                ": " + Describe(got_end, got) + " instead of " + Describe(end, want));
        }
      }
      if (end >= size) break;
      from = end + 1;
    }
  }
  return 0;
}
