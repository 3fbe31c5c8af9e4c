#include "nvet/check/fts_flags.h"

#include <algorithm>
#include <cstring>

#include "nvet/check/fts_address.h"
#include "pcstring/pcstring.h"
#include "pcstring/words.h"

namespace nvet::fts {
namespace {

constexpr std::size_t kMaxNameLength = 4;  // the longest name of the tables (V32B, INO4)

std::size_t SlotOf(std::uint64_t key, std::size_t slots) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 56) & (slots - 1);
}

// The upper-cased name of 1 to 4 characters packed into a word, its length
// above the bytes; 0 for a longer or empty one.
// (The bytes in the low four bytes, the first lowest, the length above.)
std::uint64_t Key(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return 0;
  std::uint64_t k = std::uint64_t{name.size()} << 32;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    k |= std::uint64_t{b ^ (static_cast<unsigned>(b - 'a') < 26u ? 0x20u : 0u)} << (8 * i);  // upper-cased
  }
  return k;
}

// The same from the word of eight bytes at the name's start.
std::uint64_t KeyOfWord(std::uint64_t w, std::size_t n) {
  return (pcstring::UpcaseWord(w) & ((std::uint64_t{1} << (8 * n)) - 1)) | std::uint64_t{n} << 32;
}

template <class F>
void ForEachName(std::string_view names, F f) {
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(' ', start);
    if (end == std::string_view::npos) end = names.size();
    if (end > start) f(names.substr(start, end - start));
    start = end + 1;
  }
}

bool IsMailPeriodMark(char c) {
  for (const char m : kMailPeriodMarks) {
    if (c == m) return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a byte is one of kTimeLetters, one bit per byte value.
struct TimeLetterSet {
  std::uint64_t bits[4] = {};
  constexpr TimeLetterSet() {
    for (const char c : kTimeLetters) {
      const auto b = static_cast<unsigned char>(c);
      bits[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
  }
  constexpr bool Has(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (bits[b >> 6] >> (b & 63) & 1) != 0;
  }
};
constexpr TimeLetterSet kTimeLetterSet;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (pcstring::UpcaseByte(a[i]) != pcstring::UpcaseByte(b[i])) return false;
  }
  return true;
}

// A flag of the Txy shape: 'T' and two more characters, not one of the
// three-letter flags that begin with T.
bool IsTxyShape(std::string_view f) {
  if (f.size() != 3 || f[0] != 'T') return false;
  for (const std::string_view n : kNotTimeFlags) {
    if (SameName(f, n)) return false;
  }
  return true;
}

// "#nn" or "!nn", strung together any number of times, each hour 00 to 23.
bool IsMailPeriod(std::string_view f) {
  if (f.empty()) return false;
  for (std::size_t i = 0; i < f.size(); i += 3) {
    if (i + 3 > f.size() || !IsMailPeriodMark(f[i]) || !IsDigit(f[i + 1]) || !IsDigit(f[i + 2])) return false;
    if (static_cast<unsigned>((f[i + 1] - '0') * 10 + (f[i + 2] - '0')) > kMaxHour) return false;
  }
  return true;
}

void Pair(std::string& d, std::string_view a, std::string_view b) {
  d.assign(a);
  d.push_back(' ');
  d.append(b);
}

}  // namespace

int FlagCheck::NameOf(std::string_view text) const { return NameOfKey(Key(text)); }

int FlagCheck::NameOfKey(std::uint64_t k) const {
  if (k == 0) return -1;
  for (std::size_t i = SlotOf(k, kSlots);; i = (i + 1) & (kSlots - 1)) {
    if (slots_[i].first == k) return slots_[i].second;
    if (slots_[i].first == 0) return -1;
  }
}

int FlagCheck::Register(std::string_view text) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].text == text) return static_cast<int>(i);
  }
  names_.push_back(Name{text});
  const int id = static_cast<int>(names_.size() - 1);
  const std::uint64_t k = Key(text);
  std::size_t i = SlotOf(k, kSlots);
  while (slots_[i].first != 0) i = (i + 1) & (kSlots - 1);
  slots_[i] = {k, id};
  return id;
}

void FlagCheck::RegisterGroup(std::string_view names, std::vector<int>& ids) {
  ids.clear();
  ForEachName(names, [&](std::string_view n) { ids.push_back(Register(n)); });
}

FlagCheck::FlagCheck(const HashKey& key, std::size_t memory_cap) : FlagCheck() {
  key_ = &key;
  memory_cap_ = memory_cap;
  // 4096 front slots, fewer when that would take more than an eighth of the cap.
  std::size_t slots = 4096;
  while (slots > 2 && slots * sizeof(Front) * 8 > memory_cap) slots /= 2;
  front_.assign(slots, Front{});
  front_shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(slots));
  // Room for what the fields of a whole world nodelist give (a sixteenth of
  // the cap each, less for the findings): room not written to takes no
  // memory, and such a list never copies them to grow.
  kept_.reserve(memory_cap / 16 / sizeof(Kept));
  texts_.reserve(memory_cap / 16);
  items_.reserve(memory_cap / 64 / sizeof(Item));
  front_multiplier_ = key.Multiplier();
}

FlagCheck::FlagCheck() {
  for (const ProtocolFlag& p : kProtocolFlags) {
    Name& n = names_[static_cast<std::size_t>(Register(p.name))];
    n.category = Category::kProtocol;
    n.default_port = p.default_port;
  }
  for (const std::string_view s : kServerAddressFlags) {
    names_[static_cast<std::size_t>(Register(s))].category = Category::kServerAddress;
  }
  for (const std::string_view s : kEmailProtocolFlags) {
    names_[static_cast<std::size_t>(Register(s))].category = Category::kEmailProtocol;
  }
  for (const std::string_view s : kEmailAddressFlags) {
    names_[static_cast<std::size_t>(Register(s))].category = Category::kEmailAddress;
  }
  std::vector<int> a, b;
  for (const Implies& row : kImplies) {
    const int f = Register(row.flag);
    RegisterGroup(row.implied, a);
    for (const int i : a) {
      names_[static_cast<std::size_t>(f)].implies |= std::uint64_t{1} << i;
      names_[static_cast<std::size_t>(i)].implied_by |= std::uint64_t{1} << f;
    }
  }
  for (const Incompatible& row : kIncompatible) {
    RegisterGroup(row.group_a, a);
    RegisterGroup(row.group_b, b);
    for (const int x : a) {
      for (const int y : b) {
        incompatible_.emplace_back(x, y);
        incompatible_names_ |= std::uint64_t{1} << x | std::uint64_t{1} << y;
        partners_[static_cast<std::size_t>(x)] |= std::uint64_t{1} << y;
        partners_[static_cast<std::size_t>(y)] |= std::uint64_t{1} << x;
      }
    }
  }
  cm_ = Register(kContinuousMail);
  for (std::size_t i = 0; i < std::size(kCoordinatorFlags); ++i) coordinator_[i] = Register(kCoordinatorFlags[i].name);
  nc_ = Register(kNetCoordinatorFlag);
  for (const int c : coordinator_) coordinator_names_ |= std::uint64_t{1} << c;
  coordinator_names_ |= std::uint64_t{1} << nc_;
  first_written_.assign(names_.size(), std::string_view());
  first_at_.assign(names_.size(), 0);
}

bool FlagCheck::HasCoordinatorFlag(std::size_t i) const {
  return (present_ >> coordinator_[i] & 1) != 0;
}

bool FlagCheck::HasNetCoordinatorFlag() const { return (present_ >> nc_ & 1) != 0; }

bool FlagCheck::CheckInternet(const Flag& f, FtsList& out) const {
  const Name& n = names_[static_cast<std::size_t>(f.name)];
  switch (n.category) {
    case Category::kOther:
      return false;
    case Category::kServerAddress:
      if (!f.has_arg || f.arg.empty()) {
        out.Add(Kind::kNoAddress, f.written);
        return false;
      }
      if (!IsServerAddress(f.arg)) out.Add(Kind::kIpAddress, f.written);
      return true;
    case Category::kEmailProtocol:
    case Category::kEmailAddress:
      if (f.has_arg && !IsEmailAddress(f.arg)) out.Add(Kind::kIpAddress, f.written);
      return false;
    case Category::kProtocol:
      break;
  }
  // <flag>[:<server address>][:<port>]
  if (!f.has_arg) return false;
  const std::string_view arg = f.arg;
  std::string_view address, port;
  bool has_port = false;
  if (arg.empty()) {
    out.Add(Kind::kIpAddress, f.written);
    return true;
  }
  if (arg[0] == '[') {
    const std::size_t close = arg.find(']');
    const std::string_view rest = close == std::string_view::npos ? "" : arg.substr(close + 1);
    if (close == std::string_view::npos || (!rest.empty() && rest[0] != ':')) {
      out.Add(Kind::kIpAddress, f.written);
      return true;
    }
    address = arg.substr(0, close + 1);
    if (!rest.empty()) {
      port = rest.substr(1);
      has_port = true;
    }
  } else if (const std::size_t colon = arg.find(':'); colon == std::string_view::npos) {
    if (AllDigits(arg)) {
      CheckPort(f, n, arg, out);  // a port by itself
      return false;
    }
    address = arg;
  } else {
    address = arg.substr(0, colon);
    port = arg.substr(colon + 1);
    has_port = true;
    if (port.find(':') != std::string_view::npos) {
      out.Add(Kind::kIpAddress, f.written);  // an IPv6 address without brackets
      return true;
    }
  }
  if (!IsServerAddress(address)) out.Add(Kind::kIpAddress, f.written);
  if (has_port) CheckPort(f, n, port, out);
  return true;
}

void FlagCheck::CheckPort(const Flag& f, const Name& n, std::string_view port, FtsList& out) {
  const std::optional<std::uint32_t> p = ParsePort(port);
  if (!p) {
    out.Add(Kind::kIpPort, f.written);
  } else if (n.default_port != 0 && *p == n.default_port) {
    out.Add(Kind::kDefaultPort, f.written);
  }
}

void FlagCheck::CheckTime(const Flag& f, FtsList& out) {
  const std::string_view t = f.text;
  if (!t.empty() && IsMailPeriodMark(t[0])) {
    time_flags_.push_back(static_cast<std::size_t>(&f - flags_.data()));
    if (!IsMailPeriod(t)) out.Add(Kind::kTimeFlag, f.written);
    return;
  }
  if (!IsTxyShape(t)) return;
  time_flags_.push_back(static_cast<std::size_t>(&f - flags_.data()));
  if (!kTimeLetterSet.Has(t[1]) || !kTimeLetterSet.Has(t[2])) {
    out.Add(Kind::kTimeFlag, f.written);
  }
}

void FlagCheck::Analyse(std::string_view field) {
  FtsList& out = before_;
  out.Clear();
  after_.Clear();
  bare_.clear();
  present_ = 0;
  order_.clear();
  flags_.clear();
  time_flags_.clear();
  bare_protocols_.clear();

  // The flags as written; the user flags from the first flag beginning with
  // 'U' on (§6.1): a 'U' by itself, or glued to the first user flag. Of the
  // flags of the tables the first of each name is noted; the Internet flags
  // and the flags of the time flags' shape are kept for the checks below.
  bool user = false;
  std::uint32_t position = 0;
  const char* p = field.data();
  const char* const e = p + field.size();
  for (;; ++position) {
    // The flag's end and its first colon, eight bytes at a time.
    const char* q = p;
    const char* colon = nullptr;
    for (;;) {
      if (e - q < 8) {
        for (; q != e && *q != ','; ++q) {
          if (*q == ':' && colon == nullptr) colon = q;
        }
        break;
      }
      const std::uint64_t w = pcstring::LoadWord(q);
      const std::uint64_t commas = pcstring::BytesEqual(w, ',');
      std::uint64_t colons = pcstring::BytesEqual(w, ':');
      if (commas != 0) colons &= (commas & (0 - commas)) - 1;  // those in front of the comma
      if (colon == nullptr && colons != 0) colon = q + pcstring::FirstMarked(colons);
      if (commas != 0) {
        q += pcstring::FirstMarked(commas);
        break;
      }
      q += 8;
    }
    const std::string_view written(p, static_cast<std::size_t>(q - p));
    if (!written.empty()) {
      std::string_view text = written;
      bool keep = true;
      if (!user && (written[0] == 'U' || written[0] == 'u')) {
        user = true;
        if (written.size() == 1) {
          keep = false;
        } else {
          out.Add(Kind::kGluedU, written);
          text.remove_prefix(1);
        }
      }
      if (keep) {
        if (user && text.size() > kMaxUserFlagLength) out.Add(Kind::kUserFlagLength, written);
        const std::size_t name_end = colon == nullptr ? text.size() : static_cast<std::size_t>(colon - text.data());
        const int id = name_end >= 1 && name_end <= kMaxNameLength && e - text.data() >= 8
                           ? NameOfKey(KeyOfWord(pcstring::LoadWord(text.data()), name_end))
                           : NameOf(text.substr(0, name_end));
        const bool time_shape = text[0] == '#' || text[0] == '!' || (text.size() == 3 && text[0] == 'T');
        if (id >= 0) {
          const auto i = static_cast<std::size_t>(id);
          const std::uint64_t bit = std::uint64_t{1} << i;
          if ((present_ & bit) == 0) {
            present_ |= bit;
            first_written_[i] = written;
            first_at_[i] = position;
            order_.push_back(static_cast<std::uint8_t>(i));
          }
        }
        if (time_shape || (id >= 0 && names_[static_cast<std::size_t>(id)].category != Category::kOther)) {
          Flag& f = flags_.emplace_back();
          f.written = written;
          f.text = text;
          if (colon != nullptr) {
            f.arg = text.substr(name_end + 1);
            f.has_arg = true;
          }
          f.user = user;
          f.name = id;
        }
      }
    }
    if (q == e) break;
    p = q + 1;
  }

  // Per flag: the Internet flags' arguments and the time flags.
  bool address_found = false;
  for (const Flag& f : flags_) {
    if (f.name >= 0) {
      const bool gives = CheckInternet(f, out);
      address_found = address_found || gives;
      if (!gives && names_[static_cast<std::size_t>(f.name)].category == Category::kProtocol) {
        bare_protocols_.push_back(static_cast<std::size_t>(&f - flags_.data()));
      }
    }
    CheckTime(f, out);
  }

  // A protocol flag without an address needs one elsewhere: in another
  // Internet flag, or in the entry's other fields (NoAddressFor).
  if (!address_found) {
    for (const std::size_t i : bare_protocols_) bare_.push_back(flags_[i].written);
  }

  FtsList& later = after_;
  if (cm_ >= 0 && (present_ >> cm_ & 1) != 0) {
    for (const std::size_t i : time_flags_) {
      Pair(later.Add(Kind::kCmTime), first_written_[static_cast<std::size_t>(cm_)], flags_[i].written);
    }
  }

  // Each implied flag once (in field order), with the first flag of the
  // entry that implies it.
  for (const std::uint8_t id : order_) {
    const std::uint64_t by = present_ & names_[id].implied_by;
    if (by == 0) continue;
    std::size_t first = __builtin_ctzll(by);
    for (std::uint64_t m = by & (by - 1); m != 0; m &= m - 1) {
      const auto g = static_cast<std::size_t>(__builtin_ctzll(m));
      if (first_at_[g] < first_at_[first]) first = g;
    }
    std::string& d = later.Add(Kind::kImpliedFlag);
    d.assign(first_written_[id]);
    d.append(" by ");
    d.append(first_written_[first]);
  }

  // The pairs in table order, looked through only when the field has one.
  bool pair = false;
  for (std::uint64_t m = present_ & incompatible_names_; m != 0 && !pair; m &= m - 1) {
    pair = (partners_[static_cast<std::size_t>(__builtin_ctzll(m))] & present_) != 0;
  }
  if (pair) {
    for (const auto& [a, b] : incompatible_) {
      if ((present_ >> a & 1) == 0 || (present_ >> b & 1) == 0) continue;
      Pair(later.Add(Kind::kIncompatible), first_written_[static_cast<std::size_t>(a)],
           first_written_[static_cast<std::size_t>(b)]);
    }
  }
}

bool FlagCheck::NoAddressFor(std::string_view name, std::string_view phone) {
  // The system name (§5.9 Alternate fields, FTS-5000 §5.3 field 3) or a 000-
  // phone may give the address.
  return !IsServerAddress(name) && !IsIpPhone(phone);
}

void FlagCheck::Check(std::string_view field, std::string_view name, std::string_view phone, FtsList& out) {
  std::uint64_t hash = 0;
  Front* front = nullptr;
  std::uint64_t w[3] = {0, 0, 0};
  if (key_ != nullptr) {
    const Kept* k = nullptr;
    const std::size_t n = field.size();
    if (n <= kFrontField) {
      const char* p = field.data();
      if (n >= 8) {
        // Whole words, then the last bytes from the last eight shifted down.
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) w[i / 8] = pcstring::LoadWord(p + i);
        if (i < n) w[i / 8] = pcstring::LoadWord(p + n - 8) >> (8 * (8 - (n - i)));
      } else {
        for (std::size_t i = 0; i < n; ++i) w[0] |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
      }
      const std::uint64_t mix = ((w[0] + n) * front_multiplier_) ^ (w[1] * 0x9E3779B97F4A7C15ull) ^
                                (w[2] * 0xC2B2AE3D27D4EB4Full);
      front = &front_[(mix * front_multiplier_) >> front_shift_];
      if (front->kept != 0 && front->length == n && front->w[0] == w[0] && front->w[1] == w[1] &&
          front->w[2] == w[2]) {
        k = &kept_[front->kept - 1];
      }
    }
    if (k == nullptr) {
      hash = key_->Text(field);
      k = Find(field, hash);
      if (k != nullptr && front != nullptr) {
        *front = Front{{w[0], w[1], w[2]}, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(k - kept_.data() + 1)};
      }
    }
    if (k != nullptr) {
      present_ = k->coordinator;
      if ((k->before | k->bare | k->after) == 0) return;  // the usual field: nothing to hand on
      const Item* item = items_.data() + k->first;
      const auto add = [&](std::uint32_t n) {
        for (const Item* end = item + n; item != end; ++item) {
          out.AddKept(item->kind, std::string_view(texts_.data() + item->at, item->length));
        }
      };
      add(k->before);
      if (k->bare != 0 && NoAddressFor(name, phone)) {
        add(k->bare);
      } else {
        item += k->bare;
      }
      add(k->after);
      return;
    }
  }
  Analyse(field);
  if (key_ != nullptr && Remember(field, hash) && front != nullptr) {
    *front = Front{{w[0], w[1], w[2]}, static_cast<std::uint32_t>(field.size()), static_cast<std::uint32_t>(kept_.size())};
  }
  for (const FtsFinding& f : before_.all()) out.AddKept(f.kind, f.detail);
  if (!bare_.empty() && NoAddressFor(name, phone)) {
    for (const std::string_view b : bare_) out.AddKept(Kind::kNoAddress, b);
  }
  for (const FtsFinding& f : after_.all()) out.AddKept(f.kind, f.detail);
}

namespace {

// The bytes a vector or string of `size` elements of `element` bytes with
// room for `capacity` may take once `more` are added.
std::size_t BytesAfter(std::size_t size, std::size_t capacity, std::size_t more, std::size_t element) {
  const std::size_t need = size + more;
  return (need <= capacity ? capacity : std::max(need, 2 * capacity)) * element;
}

}  // namespace

std::size_t FlagCheck::memory_bytes() const {
  return front_.capacity() * sizeof(Front) + kept_.capacity() * sizeof(Kept) + kept_slots_.capacity() * sizeof(std::uint32_t) + texts_.capacity() +
         items_.capacity() * sizeof(Item);
}

const FlagCheck::Kept* FlagCheck::Find(std::string_view field, std::uint64_t hash) const {
  if (kept_slots_.empty()) return nullptr;
  const std::size_t mask = kept_slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t s = kept_slots_[i];
    if (s == 0) return nullptr;
    const Kept& k = kept_[s - 1];
    if (k.hash == hash && k.key_length == field.size() &&
        (field.empty() || std::memcmp(texts_.data() + k.key_at, field.data(), field.size()) == 0)) {
      return &k;
    }
  }
}

bool FlagCheck::Remember(std::string_view field, std::uint64_t hash) {
  const std::size_t count = before_.size() + bare_.size() + after_.size();
  std::size_t text = field.size();
  for (const FtsFinding& f : before_.all()) text += f.detail.size();
  for (const std::string_view b : bare_) text += b.size();
  for (const FtsFinding& f : after_.all()) text += f.detail.size();
  const bool grow = (kept_.size() + 1) * 2 > kept_slots_.size();
  const std::size_t slot_bytes =
      (grow ? std::max<std::size_t>(64, 2 * kept_slots_.size()) : kept_slots_.capacity()) * sizeof(std::uint32_t);
  const std::size_t bytes = front_.capacity() * sizeof(Front) + slot_bytes + BytesAfter(kept_.size(), kept_.capacity(), 1, sizeof(Kept)) +
                            BytesAfter(texts_.size(), texts_.capacity(), text, 1) +
                            BytesAfter(items_.size(), items_.capacity(), count, sizeof(Item));
  if (bytes > memory_cap_ || items_.size() + count > UINT32_MAX || texts_.size() + text > UINT32_MAX ||
      kept_.size() + 1 >= UINT32_MAX) {
    return false;
  }
  Kept k;
  k.hash = hash;
  k.key_at = static_cast<std::uint32_t>(texts_.size());
  k.key_length = static_cast<std::uint32_t>(field.size());
  texts_.append(field);
  k.first = static_cast<std::uint32_t>(items_.size());
  k.before = static_cast<std::uint32_t>(before_.size());
  k.bare = static_cast<std::uint32_t>(bare_.size());
  k.after = static_cast<std::uint32_t>(after_.size());
  k.coordinator = present_ & coordinator_names_;
  const auto keep = [&](Kind kind, std::string_view t) {
    items_.push_back(Item{kind, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(t.size())});
    texts_.append(t);
  };
  for (const FtsFinding& f : before_.all()) keep(f.kind, f.detail);
  for (const std::string_view b : bare_) keep(Kind::kNoAddress, b);
  for (const FtsFinding& f : after_.all()) keep(f.kind, f.detail);
  kept_.push_back(k);
  if (grow) {
    kept_slots_.assign(std::max<std::size_t>(64, 2 * kept_slots_.size()), 0);
    const std::size_t mask = kept_slots_.size() - 1;
    for (std::size_t n = 0; n < kept_.size(); ++n) {
      std::size_t i = kept_[n].hash & mask;
      while (kept_slots_[i] != 0) i = (i + 1) & mask;
      kept_slots_[i] = static_cast<std::uint32_t>(n + 1);
    }
  } else {
    const std::size_t mask = kept_slots_.size() - 1;
    std::size_t i = hash & mask;
    while (kept_slots_[i] != 0) i = (i + 1) & mask;
    kept_slots_[i] = static_cast<std::uint32_t>(kept_.size());
  }
  return true;
}

}  // namespace nvet::fts
