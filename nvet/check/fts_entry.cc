#include "nvet/check/fts_entry.h"

#include <cstring>

#include "nvet/check/fts_fields.h"
#include "nvet/io/linereader.h"

namespace nvet::fts {

void EntryCheck::NewScope(Scope s) {
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    if (kCoordinatorFlags[i].scope >= s) holders_[i].held = false;
  }
}

void EntryCheck::CheckCoordinatorFlags(std::string_view keyword, FtsList& out) {
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    if (!flags_.HasCoordinatorFlag(i)) continue;
    Holder& h = holders_[i];
    if (!h.held) {
      h.held = true;
      h.address.assign(address());
      continue;
    }
    std::string& d = out.Add(Kind::kCoordinatorFlag);
    d.assign(kCoordinatorFlags[i].name);
    d.append(" also at ");
    d.append(h.address);
  }
  if (keyword == "Host" && flags_.HasNetCoordinatorFlag()) {
    out.Add(Kind::kCoordinatorFlag).assign(kNetCoordinatorFlag).append(" on the Host entry");
  }
}

std::string_view EntryCheck::address() {
  if (comment_) return {};
  if (!prefix_made_) {
    // zone:net/ (net/ before the first Zone entry), made anew only when the
    // zone or the net changes; the node number goes behind it.
    prefix_made_ = true;
    address_made_ = false;
    address_.clear();
    if (zone_ != "0") {
      address_.assign(zone_);
      address_.push_back(':');
    }
    address_.append(net_);
    address_.push_back('/');
    prefix_length_ = address_.size();
  }
  if (!address_made_) {
    // The number over whatever stood behind the prefix; the room only grows.
    address_made_ = true;
    const std::string_view node = coordinator_entry_ ? std::string_view("0") : number_;
    address_length_ = prefix_length_ + node.size();
    if (address_.size() < address_length_) address_.resize(address_length_);
    if (!node.empty()) std::memcpy(address_.data() + prefix_length_, node.data(), node.size());
  }
  return std::string_view(address_.data(), address_length_);
}

EntryFields EntryCheck::SplitUnmarked(std::string_view line) {
  if (line.size() <= LineMarks::kMarkedBytes) {
    LineMarks own;
    MarkLine(line, own);
    odd_ = own.HasOdd() ? own.last_odd : std::string_view::npos;
    return FieldsAt(line, own.comma, own.commas);
  }
  odd_ = LastOdd(line);
  return SplitEntry(line);
}

void EntryCheck::TakeKeyword(std::string_view keyword, std::string_view number) {
  if (keyword == "Zone") {
    zone_.assign(number);
    net_.assign(number);
    prefix_made_ = false;
    NewScope(Scope::kZone);
    coordinator_entry_ = true;
  } else if (keyword == "Region") {
    net_.assign(number);
    prefix_made_ = false;
    NewScope(Scope::kRegion);
    coordinator_entry_ = true;
  } else if (keyword == "Host") {
    net_.assign(number);
    prefix_made_ = false;
    NewScope(Scope::kNet);
    coordinator_entry_ = true;
  }
}

void EntryCheck::Check(std::string_view line, FtsList& out, const LineMarks* given, KnownField known) {
  out.Clear();
  comment_ = true;  // no address until the line is known to be an entry
  sysop_ = {};
  odd_ = 0;  // unknown: a comment line is not looked through
  CheckLineLength(line, out);
  if (!line.empty() && line[0] == ';') return;
  // The commas and the last byte out of range from the reader's marks (one
  // scan, 16 or 32 bytes at a time), else found here.
  if (given == nullptr || given->length != line.size() || given->commas != 7) return CheckOther(line, out, given, known);
  // The usual entry: its fields told sound by a few word-wide tests, and
  // looked at one by one only when one of them fails.
  odd_ = given->HasOdd() ? given->last_odd : std::string_view::npos;
  CheckCharacters(line, odd_, out);
  const std::uint8_t* const c = given->comma;
  const char* const p = line.data();
  const auto field = [&](std::size_t k) { return std::string_view(p + c[k] + 1, c[k + 1] - c[k] - 1); };
  const std::string_view keyword(p, c[0]);
  TakeEntry(keyword, field(0), field(3));
  if (!UsualFieldsPass(line, c)) CheckFields(FieldsAt(line, c, 7), out);
  flags_.Check(line.substr(c[6] + std::size_t{1}), field(1), field(4), out, known);
  if (flags_.HasAnyCoordinatorFlag()) CheckCoordinatorFlags(keyword, out);
}

void EntryCheck::CheckOther(std::string_view line, FtsList& out, const LineMarks* given, KnownField known) {
  const bool marked = given != nullptr && given->length == line.size();
  if (marked) odd_ = given->HasOdd() ? given->last_odd : std::string_view::npos;
  const EntryFields e = marked ? FieldsAt(line, given->comma, given->commas) : SplitUnmarked(line);
  CheckCharacters(line, odd_, out);
  TakeEntry(e.keyword, e.number, e.sysop);
  CheckFields(e, out);
  flags_.Check(e.flags, e.name, e.phone, out, known);
  if (flags_.HasAnyCoordinatorFlag()) CheckCoordinatorFlags(e.keyword, out);
}

}  // namespace nvet::fts
