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

void EntryCheck::MakePrefix() {
  // zone:net/ (net/ before the first Zone entry), made anew only when the
  // zone or the net changes; the node number goes behind it.
  prefix_made_ = true;
  address_.clear();
  if (zone_ != "0") {
    address_.assign(zone_);
    address_.push_back(':');
  }
  address_.append(net_);
  address_.push_back('/');
  prefix_length_ = address_.size();
}

void EntryCheck::GrowAddress() { address_.resize(address_length_); }

void EntryCheck::MakeAddress() {
  if (!prefix_made_) MakePrefix();
  // The number over whatever stood behind the prefix; the room only grows.
  address_made_ = true;
  const std::string_view node = coordinator_entry_ ? std::string_view("0") : number_;
  const std::size_t n = node.size();
  address_length_ = prefix_length_ + n;
  if (address_.size() < address_length_) GrowAddress();
  char* const o = address_.data() + prefix_length_;
  const char* const s = node.data();
  if (n >= 4 && n <= 8) {  // the usual number: two overlapping words
    std::uint32_t head, tail;
    std::memcpy(&head, s, 4);
    std::memcpy(&tail, s + n - 4, 4);
    std::memcpy(o, &head, 4);
    std::memcpy(o + n - 4, &tail, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) o[i] = s[i];
  } else {
    std::memcpy(o, s, n);
  }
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

void EntryCheck::CheckUsualFields(std::string_view line, const std::uint8_t* comma, FtsList& out) {
  CheckFields(FieldsAt(line, comma, 7), out);
}

void EntryCheck::CheckOther(std::string_view line, FtsList& out, const LineMarks* given, const KnownField& known) {
  comment_ = true;  // no address until the line is known to be an entry
  sysop_ = {};
  odd_ = 0;  // unknown: a comment line is not looked through
  if (!line.empty() && line[0] == ';') return;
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
