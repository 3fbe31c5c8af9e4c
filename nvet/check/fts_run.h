// The standards' checks over one run (--fts), fed by the reading loop: every
// line as it stands in the file goes to the entry checks and the file
// checks; the file's findings come once the data has ended.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "nvet/check/entry.h"
#include "nvet/check/flag_memory.h"
#include "nvet/check/fts_entry.h"
#include "nvet/check/fts_file.h"
#include "nvet/core/finding.h"
#include "nvet/core/fts_list.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/types.h"
#include "nvet/io/linereader.h"

namespace nvet {

class FtsRun {
 public:
  // `file_name`: the nodelist's name (its extension gives the day); `key`
  // hashes the flag fields remembered (it must outlive the run). `whole`:
  // every line's findings are made full findings and appended to the
  // checker's (see Line); else they are only kept in their compact form
  // (see EntryFindings).
  FtsRun(std::string_view file_name, const HashKey& key, bool whole = true)
      : entry_(key), file_(file_name), whole_(whole) {}

  // Before the next line is read from `in` (`lines_read` lines so far, the
  // reader keeping whole lines): the end of the line before is known now.
  // Only a line that did not end in CR LF when it was read is looked at
  // again (a CR LF is final; a lone CR may still turn into one).
  void BeforeLine(const LineReader& in, Count lines_read) {
    if (end_pending_) [[unlikely]] {
      end_pending_ = false;
      file_.LineEnded(lines_read, in.last_end());
    }
  }

  // The reader's buffer is about to be overwritten or moved (see
  // LineReader::SetBeforeRefill).
  void BufferEnds() { file_.BufferEnds(); }

  // The line just read from `in` (see LineReader::KeepWholeLines), whole,
  // with its number and the marks of its first 255 bytes. With `whole`,
  // appends the standards' findings of the line to `findings` (the
  // checker's findings of it, which stay in front), each with the entry's
  // own address and sysop; their texts are valid until the next line. One
  // call a line, out of the reading loop: the entry checks, the file checks
  // and the check value.
  void Line(const LineReader& in, Count number, FindingList& findings) { Line(in, number, findings, kUnnumbered); }
  // The same for the line the checker made `entry` of, with the flag memory
  // it used: a flag field the memory numbered is found again by its number
  // (the findings go to entry.findings).
  void Line(const LineReader& in, Count number, Entry& entry, const FlagMemory& memory) {
    Line(in, number, entry.findings, KnownFieldOf(entry, memory));
  }

  // The flag field of the line `entry` was made of last, as `memory`
  // numbered it: none when its flags were not analysed.
  static fts::KnownField KnownFieldOf(const Entry& entry, const FlagMemory& memory) {
    static_assert(fts::KnownField::kNone == FlagMemory::kNoField);
    if (entry.analysed_line != entry.LINE) return {};
    return fts::KnownField{entry.FLAGFIELD, memory.last_field()};
  }

  // The standards' findings of the line last checked, compact, `number`
  // being its line number (no items when it had none). Valid until the next
  // line.
  bool HasEntryFindings() const { return !entry_list_.empty(); }
  FtsEntryFindings EntryFindings(Count number) {
    if (entry_list_.empty()) return {};
    return FtsEntryFindings{number, entry_.address(), entry_.sysop(), entry_list_.all()};
  }
  // Every standards' finding of the entries so far, by kind.
  std::span<const Count, kKindCount> EntryCounts() const { return entry_list_.counts(); }

  // Once the data has ended: its rest (see LineReader::ReadRest), the lines
  // read and how the last one ended. Answers the findings about the file.
  std::span<const Finding> Finish(const LineReader::Rest& rest, Count lines_read, LineReader::LineEnd last_end);

 private:
  // No field numbered (one object for every line: none is made per call).
  static constexpr fts::KnownField kUnnumbered{};
  [[gnu::always_inline]] inline void AddEntryFindings(Count number, FindingList& findings);
  void Line(const LineReader& in, Count number, FindingList& findings, const fts::KnownField& known);

  fts::EntryCheck entry_;
  fts::FileCheck file_;
  FtsList entry_list_, file_list_;
  bool end_pending_ = false;  // the line last read ended otherwise than in CR LF
  const bool whole_;
  FindingList file_findings_;
};

}  // namespace nvet
