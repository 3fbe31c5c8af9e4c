// JSON Lines: one JSON object per line (LF), for scripts. One record per
// listing line of the Flag Report in the report's order, then one per
// non-dupe host, then one summary record.
//
// Every record begins with "kind", "level", "line" (the 1-based nodelist line
// the finding is about), "address" and "sysop" (both as the report prints
// them); the texts of its kind follow. Texts are the file's bytes: a byte
// 0x20 to 0x7E stands as itself except '"' and '\' (written \" and \\), every
// other byte as \u00xx with lower-case hex, so that a reader gets back
// exactly the bytes of the file, one code point per byte.
#pragma once

#include <span>
#include <string_view>

#include "nvet/core/finding.h"
#include "nvet/core/totals.h"
#include "nvet/io/channels.h"

namespace nvet {

// Appends `text` as a JSON string (quotes included) in the escaping above.
void PutJsonString(TextOut& out, std::string_view text);

class JsonLines : public FindingSink {
 public:
  explicit JsonLines(TextOut& out) : out_(out) {}

  void Begin(const RunHeader& header) override;
  void EntryFindings(std::span<const Finding> findings) override;
  void FileFindings(std::span<const Finding> findings) override;
  // The non-dupe hosts and the summary record.
  void End(const Summary& summary) override;
  void Elapsed(std::string_view text) override;

  // One finding as one record.
  void Record(const Finding& f);

 private:
  void Key(std::string_view key);  // ,"key":
  void Text(std::string_view key, std::string_view value);
  void Number(std::string_view key, Count value);

  TextOut& out_;
};

}  // namespace nvet
