/*
 * Rebuilds a list on the fly from an old list and a diff, and serves it as a byte stream. Read
 * hands out the bytes of out_ and calls Produce for the next line when they are used up. Produce
 * carries out the diff's commands, with both inputs split into lines by WholeLineReader, and Emit
 * adds each resulting line to the running CRC. Finish checks that CRC once the diff is used up, so
 * a reader has already been given lines by the time a mismatch throws.
 */
#include "nvet/io/nodediff.h"

#include <algorithm>
#include <cstring>

#include "nvet/io/input_file.h"

namespace nvet {
namespace {

constexpr char kEof = 0x1A;
constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr long kMaxCount = 32767;
constexpr std::size_t kShownCommand = 40;  // of a bad command line, what the message shows

// Pads with zeros on the left: 42 becomes "00042".
std::string FiveDigits(unsigned v) {
  std::string s = std::to_string(v);
  if (s.size() < 5) s.insert(0, 5 - s.size(), '0');
  return s;
}

}  // namespace

WholeLineReader::WholeLineReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buf_(new char[kBlock]) {}

bool WholeLineReader::Fill() {
  // Unread bytes are kept; the source is asked again once the block is used up, and never after it
  // has returned 0.
  if (pos_ < end_) return true;
  pos_ = end_ = 0;
  if (done_) return false;
  end_ = source_->Read(buf_.get(), kBlock);
  if (end_ == 0) done_ = true;
  return end_ > 0;
}

bool WholeLineReader::Next(std::string* line) {
  line->clear();
  // The previous line ended at a CR. Its LF is looked for here, not there, because it may lie in
  // the next block; a second LF would be an empty line.
  if (skip_lf_) {
    skip_lf_ = false;
    if (Fill() && buf_[pos_] == '\n') ++pos_;
  }
  if (!Fill()) return false;
  if (buf_[pos_] == kEof) {
    // The data ends here. What follows is read all the same, so that an
    // archive member is read to its end and its checks are made.
    pos_ = end_ = 0;
    while (!done_ && source_->Read(buf_.get(), kBlock) > 0) {
    }
    done_ = true;
    return false;
  }
  for (;;) {
    if (!Fill()) break;  // a last line without a line end
    const char* p = buf_.get() + pos_;
    const char* e = buf_.get() + end_;
    const char* stop = std::find_if(p, e, [](char c) { return c == '\r' || c == '\n' || c == kEof; });
    line->append(p, static_cast<std::size_t>(stop - p));
    pos_ += static_cast<std::size_t>(stop - p);
    // The line goes on in the next block: Fill loads it and append joins the parts.
    if (stop == e) continue;
    if (*stop != kEof) {  // a 0x1A stays, to end the data at the next call
      ++pos_;
      skip_lf_ = *stop == '\r';
    }
    break;
  }
  // Counts an unended last line too, but not a call that returns false, so count() then still
  // gives the number of the last line.
  ++count_;
  return true;
}

NodediffSource::NodediffSource(std::unique_ptr<ByteSource> old_list, std::unique_ptr<ByteSource> diff,
                               std::string old_name, std::string diff_name)
    : old_(std::move(old_list)),
      diff_(std::move(diff)),
      old_name_(std::move(old_name)),
      diff_name_(std::move(diff_name)) {}

void NodediffSource::Fail(long long diff_line, const std::string& words) const {
  throw InputError{diff_name_ + " line " + std::to_string(diff_line) + ": " + words};
}

bool NodediffSource::NextOld() {
  // One line of look-ahead: the old line stays in old_line_ until Produce clears old_waiting_, so
  // calling this twice does not skip a line.
  if (!old_waiting_) old_waiting_ = old_.Next(&old_line_);
  return old_waiting_;
}

void NodediffSource::Emit(const std::string& line, long long diff_line) {
  // The first line emitted carries the check value that Finish compares; its diff line is kept for
  // the messages.
  if (!have_header_) {
    have_header_ = true;
    header_ = line;
    header_line_ = diff_line;
  }
  crc_.AddLine(line);
  out_.assign(line);
  out_ += "\r\n";
  out_pos_ = 0;
}

void NodediffSource::Finish() {
  const long long last = diff_.count();
  if (NextOld()) {
    Fail(last, "the nodediff ends with lines of " + old_name_ + " left over, from its line " +
                   std::to_string(old_.count()));
  }
  if (!have_header_) Fail(last, "the rebuilt list is empty");
  const std::optional<std::uint16_t> said = HeaderCrc(header_);
  if (!said) Fail(header_line_, "the rebuilt list's first line holds no 5-digit check value");
  if (*said != crc_.value()) {
    Fail(header_line_, "the rebuilt list's CRC is " + FiveDigits(crc_.value()) +
                           ", its first line says " + FiveDigits(*said));
  }
  // The rebuilt list closes with a 0x1A. It is handed out like a line, and the next Produce
  // returns false.
  out_.assign(1, kEof);
  out_pos_ = 0;
  finished_ = true;
}

bool NodediffSource::Produce() {
  if (finished_) return false;
  if (!started_) {
    started_ = true;
    if (!diff_.Next(&diff_line_)) Fail(1, "missing: a nodediff starts with the first line of " + old_name_);
    if (!NextOld()) Fail(1, "cannot match the first line of " + old_name_ + ", which is empty");
    // The old line is compared but not used up, so the first command still applies to it. With "H"
    // as the old list, the diff "H", "D1", "A1", "N" drops H and yields N.
    if (diff_line_ != old_line_) Fail(1, "is not the first line of " + old_name_);
  }
  for (;;) {
    if (command_left_ > 0) {
      --command_left_;
      if (command_ == 'A') {
        // Lines under an A are taken as they are, so one that reads "D3" is content, not a
        // command.
        if (!diff_.Next(&diff_line_)) Fail(command_line_, "'" + command_text_ + "' runs past the end of the nodediff");
        Emit(diff_line_, diff_.count());
        return true;
      }
      if (!NextOld()) Fail(command_line_, "'" + command_text_ + "' runs past the end of " + old_name_);
      // Marks the old line as used, for C and D alike; D simply emits nothing.
      old_waiting_ = false;
      if (command_ == 'C') {
        Emit(old_line_, command_line_);
        return true;
      }
      continue;  // 'D'
    }
    if (!diff_.Next(&diff_line_)) {
      Finish();
      return true;
    }
    const std::string& c = diff_line_;
    long count = 0;
    // A letter alone is refused here; "A0" passes the digit check and is refused by the range
    // check below.
    bool ok = c.size() >= 2 && (c[0] == 'A' || c[0] == 'C' || c[0] == 'D');
    for (std::size_t i = 1; ok && i < c.size(); ++i) {
      ok = c[i] >= '0' && c[i] <= '9';
      // Capping at 32768 keeps a long row of digits from overflowing while still leaving it out of
      // range: "A99999" gives 9, 99, 999, 9999, then 32768.
      if (ok) count = std::min(count * 10 + (c[i] - '0'), kMaxCount + 1);
    }
    if (!ok || count < 1 || count > kMaxCount) {
      std::string shown = c.substr(0, kShownCommand);
      if (c.size() > kShownCommand) shown += "...";
      Fail(diff_.count(), "'" + shown + "' is not a command: A, C or D with a count of 1 to 32767");
    }
    command_ = c[0];
    command_left_ = count;
    // A copy, since c refers to diff_line_, which the lines of an A command overwrite.
    command_text_ = c;
    command_line_ = diff_.count();
  }
}

std::size_t NodediffSource::Read(char* buf, std::size_t n) {
  std::size_t given = 0;
  while (given < n) {
    // One call can span several lines: with n = 4, "a\r\n" and "b\r\n" give "a\r\nb", and out_pos_
    // remembers where to go on. Fewer than n bytes come back only at the end of the list.
    if (out_pos_ == out_.size() && !Produce()) break;
    const std::size_t take = std::min(n - given, out_.size() - out_pos_);
    std::memcpy(buf + given, out_.data() + out_pos_, take);
    out_pos_ += take;
    given += take;
  }
  return given;
}

}  // namespace nvet
