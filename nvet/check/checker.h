// The entry checker: hands it the lines of a nodelist one by one and read
// the findings of each.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "nvet/check/check.h"
#include "nvet/io/linereader.h"
#include "nvet/io/scan.h"

namespace nvet {

class Checker {
 public:
  // Every part must outlive the checker; the options and the configuration
  // are read as they stand now and must not change while it checks.
  Checker(const Options& options, const ConfigIndex& index, FlagMemory& memory, Hierarchy& hierarchy,
          Totals& totals, Entry& entry)
      : context_{options, index}, memory_(memory), hierarchy_(hierarchy), totals_(totals), entry_(entry) {}

  // Checks the next line of the nodelist (without its line end) and counts
  // it. Its findings are in findings(), valid until the next call; the line
  // must stay as it is until then. A line longer than 255 bytes is checked
  // as its first 255, as the line reader hands them on.
  void CheckLine(std::string_view line);
  // The same, with the marks of the line the reader found in its pass over
  // the buffer (LineReader::Marks), so that the line is not scanned again.
  // The checker may keep views of the line for the lines after it: its bytes
  // must stay in place until KeepLineTexts is called (the reader's until its
  // buffer is refilled: see LineReader::SetBeforeRefill).
  void CheckLine(std::string_view line, const LineMarks& marks);
  // Reads the lines of `reader` and checks them (as CheckLine with the
  // reader's marks) until a line has findings or the reader is at its end;
  // answers whether a line with findings stopped it (its findings are then
  // in findings()). Each line read raises `lines` and stores it in
  // `lines_read`. The reader must call KeepLineTexts before a refill (see
  // CheckLine).
  // With `stop`, it stops at line `stop` too (counted as `lines` counts), with
  // or without findings.
  bool CheckLines(LineReader& reader, std::atomic<std::int64_t>& lines_read, Count& lines,
                  Count stop = INT64_MAX);
  // Copies what the checker keeps of the lines checked so far, so that their
  // bytes may go.
  void KeepLineTexts() { hierarchy_.KeepLineTexts(); }
  std::span<const Finding> findings() const { return entry_.findings.all(); }
  // Once the lines are checked, before the counts of the totals are read:
  // adds the counts of the flag fields taken as remembered and of the speeds.
  void Finish() {
    memory_.AddFoundCounts(totals_);
    memory_.AddSpeedCounts(totals_);
  }

  // The non-dupe hosts once the nodelist has been read.
  const NonDupeCollection& NonDupeHosts() const { return hierarchy_.NODUPE; }

 private:
  // CheckLine with the marks, inlined into CheckLines.
  [[gnu::always_inline]] inline void Check(std::string_view line, const LineMarks& marks);

  CheckContext context_;
  FlagMemory& memory_;
  Hierarchy& hierarchy_;
  Totals& totals_;
  Entry& entry_;
};

}  // namespace nvet
