/*
 * Gathers facts about a nodelist while its lines go by and turns them into findings only in
 * Finish. The constructor takes the day from the file name, LookAt keeps the header and spots
 * stray line feeds, and FirstBadEnd words a faulty line end. Both of these write bad_end_line_,
 * where 0 means none so far, so the first fault in the file is the one reported. Finish has to
 * follow the last line, because the check value is complete only then.
 */
#include "nvet/check/fts_file.h"

#include <cstdio>

#include "nvet/check/fts_address.h"
#include "nvet/check/fts_tables.h"

namespace nvet::fts {
namespace {

std::string Five(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%05u", v);
  return s;
}

// Takes digits only, at most nine of them, so that the result fits 32 bits.
unsigned Value(std::string_view digits) {
  unsigned v = 0;
  for (const char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

}  // namespace

std::string_view HeaderDay(std::string_view header) {
  const std::size_t colon = header.rfind(':');
  if (colon == std::string_view::npos) return {};
  // In ";A Day 7 : 12345" end steps back over the blank to just behind the 7, and begin stops in
  // front of it.
  std::size_t end = colon;
  while (end > 0 && header[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && header[begin - 1] >= '0' && header[begin - 1] <= '9') --begin;
  return header.substr(begin, end - begin);
}

FileCheck::FileCheck(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of('/');
  // Without the directories, "lists.184/nodelist" gives no day.
  const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string_view ext = base.substr(dot + 1);
  if (ext.size() == kDayDigits && AllDigits(ext)) day_.assign(ext);
}

void FileCheck::LookAt(std::string_view line, Count number) {
  if (number == 1) {
    has_header_ = !line.empty() && line[0] == ';';
    // Copied because Finish needs it long after the line's view may have gone.
    if (has_header_) header_.assign(line);
  }
  // Runs before the line's own end is reported, so an inner LF takes precedence over it.
  if (bad_end_line_ == 0 && line.find('\n') != std::string_view::npos) {
    bad_end_line_ = number;
    bad_end_ = "LF without CR inside the line";
  }
}

void FileCheck::FirstBadEnd(Count number, LineReader::LineEnd end) {
  bad_end_line_ = number;
  switch (end) {
    case LineReader::LineEnd::kCr:
      bad_end_ = "CR without LF";
      break;
    case LineReader::LineEnd::kLf:
      bad_end_ = "LF without CR";
      break;
    default:
      bad_end_ = "no line end";
      break;
  }
}

void FileCheck::Finish(bool eof_char, std::uint64_t bytes_after, FtsList& out) {
  out.Clear();
  if (has_header_) {
    const std::optional<std::uint16_t> given = HeaderCrc(header_);
    if (!given) {
      out.Add(Kind::kNoCrc, 1).assign("no 5-digit check value in the header");
    } else if (*given != crc_.value()) {
      std::string& d = out.Add(Kind::kCrcMismatch, 1);
      d.assign("header ");
      d.append(Five(*given));
      d.append(", file ");
      d.append(Five(crc_.value()));
    }
    const std::string_view day = HeaderDay(header_);
    // Compared as numbers, so 067 matches 67; a longer run of digits is a mismatch without being
    // converted.
    if (!day_.empty() && !day.empty() && (day.size() > 9 || Value(day) != Value(day_))) {
      std::string& d = out.Add(Kind::kDayMismatch, 1);
      d.assign("header ");
      d.append(day);
      d.append(", file name ");
      d.append(day_);
    }
  }
  if (!eof_char) {
    out.Add(Kind::kEndOfFile).assign("no end-of-file character");
  } else if (bytes_after > 0) {
    std::string& d = out.Add(Kind::kEndOfFile);
    d.assign(std::to_string(bytes_after));
    d.append(bytes_after == 1 ? " byte" : " bytes");
    d.append(" after the end-of-file character");
  }
  if (bad_end_line_ != 0) out.Add(Kind::kLineEnds, bad_end_line_).assign(bad_end_);
}

}  // namespace nvet::fts
