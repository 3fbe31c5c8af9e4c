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
  // 2048 slots for the flag texts' meanings, fewer within an eighth of the cap.
  std::size_t memo = 2048;
  while (memo > 2 && memo * sizeof(MemoSlot) * 8 > memory_cap) memo /= 2;
  if (memo * sizeof(MemoSlot) * 8 <= memory_cap) {
    memo_.assign(memo, MemoSlot{});
    memo_shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(memo));
  }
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
  first_written_.assign(names_.size(), Span{0, 0});
  first_at_.assign(names_.size(), 0);
}

bool FlagCheck::HasCoordinatorFlag(std::size_t i) const {
  return (present_ >> coordinator_[i] & 1) != 0;
}

bool FlagCheck::HasNetCoordinatorFlag() const { return (present_ >> nc_ & 1) != 0; }

bool FlagCheck::CheckInternet(const Flag& f, Kinds& out) const {
  const Name& n = names_[static_cast<std::size_t>(f.name)];
  switch (n.category) {
    case Category::kOther:
      return false;
    case Category::kServerAddress:
      if (!f.has_arg || f.arg.empty()) {
        out.Add(Kind::kNoAddress);
        return false;
      }
      if (!IsServerAddress(f.arg)) out.Add(Kind::kIpAddress);
      return true;
    case Category::kEmailProtocol:
    case Category::kEmailAddress:
      if (f.has_arg && !IsEmailAddress(f.arg)) out.Add(Kind::kIpAddress);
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
    out.Add(Kind::kIpAddress);
    return true;
  }
  if (arg[0] == '[') {
    const std::size_t close = arg.find(']');
    const std::string_view rest = close == std::string_view::npos ? "" : arg.substr(close + 1);
    if (close == std::string_view::npos || (!rest.empty() && rest[0] != ':')) {
      out.Add(Kind::kIpAddress);
      return true;
    }
    address = arg.substr(0, close + 1);
    if (!rest.empty()) {
      port = rest.substr(1);
      has_port = true;
    }
  } else if (const std::size_t colon = arg.find(':'); colon == std::string_view::npos) {
    if (AllDigits(arg)) {
      CheckPort(n, arg, out);  // a port by itself
      return false;
    }
    address = arg;
  } else {
    address = arg.substr(0, colon);
    port = arg.substr(colon + 1);
    has_port = true;
    if (port.find(':') != std::string_view::npos) {
      out.Add(Kind::kIpAddress);  // an IPv6 address without brackets
      return true;
    }
  }
  if (!IsServerAddress(address)) out.Add(Kind::kIpAddress);
  if (has_port) CheckPort(n, port, out);
  return true;
}

void FlagCheck::CheckPort(const Name& n, std::string_view port, Kinds& out) {
  const std::optional<std::uint32_t> p = ParsePort(port);
  if (!p) {
    out.Add(Kind::kIpPort);
  } else if (n.default_port != 0 && *p == n.default_port) {
    out.Add(Kind::kDefaultPort);
  }
}

bool FlagCheck::CheckTime(std::string_view t, Kinds& out) {
  if (!t.empty() && IsMailPeriodMark(t[0])) {
    if (!IsMailPeriod(t)) out.Add(Kind::kTimeFlag);
    return true;
  }
  if (!IsTxyShape(t)) return false;
  if (!kTimeLetterSet.Has(t[1]) || !kTimeLetterSet.Has(t[2])) out.Add(Kind::kTimeFlag);
  return true;
}

FlagCheck::Meaning FlagCheck::WorkOut(std::string_view text) const {
  Flag f;
  f.text = text;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    f.arg = text.substr(colon + 1);
    f.has_arg = true;
  }
  f.name = NameOf(text.substr(0, colon));
  Kinds kinds;
  Meaning m;
  m.name = static_cast<std::int8_t>(f.name);
  if (f.name >= 0) {
    if (CheckInternet(f, kinds)) {
      m.traits |= kGivesAddress;
    } else if (names_[static_cast<std::size_t>(f.name)].category == Category::kProtocol) {
      m.traits |= kBareProtocol;
    }
  }
  if (CheckTime(text, kinds)) m.traits |= kTimeFlag;
  m.count = kinds.count;
  std::copy(kinds.kinds, kinds.kinds + kinds.count, m.kinds);
  return m;
}

namespace {

// The bytes of [p, p + n) in the low bytes of a word, zeros above (n at most
// 8; eight bytes at p may be read).
std::uint64_t LowBytes(const char* p, std::size_t n) {
  const std::uint64_t w = pcstring::LoadWord(p);
  return n >= 8 ? w : w & ((std::uint64_t{1} << (8 * n)) - 1);
}

}  // namespace

inline const FlagCheck::Meaning& FlagCheck::MeaningOf(const char* p, std::size_t n) {
  if (n > kMemoText || memo_.empty()) return Learn(p, n, nullptr);
  const std::uint64_t w0 = LowBytes(p, n);
  const std::uint64_t w1 = n > 8 ? LowBytes(p + 8, n - 8) : 0;
  MemoSlot& slot = memo_[((w0 ^ (w1 * 0x9E3779B97F4A7C15ull)) * front_multiplier_) >> memo_shift_];
  if (slot.length == n && slot.w[0] == w0 && slot.w[1] == w1) return slot.meaning;
  slot.w[0] = w0;
  slot.w[1] = w1;
  slot.length = static_cast<std::uint8_t>(n);
  return Learn(p, n, &slot.meaning);
}

const FlagCheck::Meaning& FlagCheck::Learn(const char* p, std::size_t n, Meaning* into) {
  Meaning& m = into != nullptr ? *into : worked_out_;
  m = WorkOut(std::string_view(p, n));
  return m;
}

void FlagCheck::Analyse(std::string_view field) {
  // The field is looked through in a copy of it followed by kPad zeros, so
  // that a word may be read from anywhere in it.
  const std::size_t n = field.size();
  block_.assign(field);
  block_.append(kPad, '\0');
  block_items_.clear();
  own_items_.clear();
  bare_items_.clear();
  time_flags_.clear();
  order_.clear();
  present_ = 0;

  // The flags as written; the user flags from the first flag beginning with
  // 'U' on (§6.1): a 'U' by itself, or glued to the first user flag. Of the
  // flags of the tables the first of each name is noted. The findings about
  // the user flags come first, then those about each flag by itself.
  const char* const base = block_.data();
  const auto item = [base](Kind kind, const char* at, std::size_t length) {
    return BlockItem{kind, static_cast<std::size_t>(at - base), length};
  };
  bool user = false;
  bool address_found = false;
  const char* p = base;
  const char* const e = p + n;
  for (std::uint32_t position = 0;; ++position) {
    // The flag's end, eight bytes at a time (the zeros behind the field are
    // no commas).
    const char* q = p;
    for (;;) {
      const std::uint64_t commas = pcstring::BytesEqual(pcstring::LoadWord(q), ',');
      if (commas != 0) {
        q += pcstring::FirstMarked(commas);
        break;
      }
      q += 8;
      if (q >= e) {
        q = e;
        break;
      }
    }
    if (q != p) {
      const auto length = static_cast<std::size_t>(q - p);
      const char* text = p;
      std::size_t text_length = length;
      bool keep = true;
      if (!user && (*p == 'U' || *p == 'u')) {
        user = true;
        if (length == 1) {
          keep = false;
        } else {
          block_items_.push_back(item(Kind::kGluedU, p, length));
          ++text;
          --text_length;
        }
      }
      if (keep) {
        if (user && text_length > kMaxUserFlagLength) block_items_.push_back(item(Kind::kUserFlagLength, p, length));
        const Meaning& m = MeaningOf(text, text_length);
        if (m.name >= 0) {
          const auto i = static_cast<std::size_t>(m.name);
          const std::uint64_t bit = std::uint64_t{1} << i;
          if ((present_ & bit) == 0) {
            present_ |= bit;
            first_written_[i] = Span{static_cast<std::size_t>(p - base), length};
            first_at_[i] = position;
            order_.push_back(static_cast<std::uint8_t>(i));
          }
        }
        if ((m.count | m.traits) != 0) {
          for (std::size_t k = 0; k < m.count; ++k) own_items_.push_back(item(m.kinds[k], p, length));
          if ((m.traits & kGivesAddress) != 0) address_found = true;
          if ((m.traits & kBareProtocol) != 0) bare_items_.push_back(item(Kind::kNoAddress, p, length));
          if ((m.traits & kTimeFlag) != 0) time_flags_.push_back(Span{static_cast<std::size_t>(p - base), length});
        }
      }
    }
    if (q == e) break;
    p = q + 1;
  }
  block_items_.insert(block_items_.end(), own_items_.begin(), own_items_.end());
  before_ = block_items_.size();

  // A protocol flag without an address needs one elsewhere: in another
  // Internet flag, or in the entry's other fields (NoAddressFor).
  bare_ = 0;
  if (!address_found) {
    block_items_.insert(block_items_.end(), bare_items_.begin(), bare_items_.end());
    bare_ = bare_items_.size();
  }

  // Findings of two flags: their details made behind the field's text.
  std::size_t made = 0;
  const auto pair = [this, &made](Kind kind, Span a, std::string_view separator, Span b) {
    const std::size_t at = block_.size();
    block_.resize(at + a.length + separator.size() + b.length);
    char* d = block_.data() + at;
    std::memcpy(d, block_.data() + a.at, a.length);
    std::memcpy(d + a.length, separator.data(), separator.size());
    std::memcpy(d + a.length + separator.size(), block_.data() + b.at, b.length);
    block_items_.push_back(BlockItem{kind, at, block_.size() - at});
    ++made;
  };
  const bool cm = cm_ >= 0 && (present_ >> cm_ & 1) != 0;
  if (cm) {
    for (const Span t : time_flags_) {
      pair(Kind::kCmTime, first_written_[static_cast<std::size_t>(cm_)], " ", t);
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
    pair(Kind::kImpliedFlag, first_written_[id], " by ", first_written_[first]);
  }

  // The pairs in table order, looked through only when the field has one.
  bool incompatible = false;
  for (std::uint64_t m = present_ & incompatible_names_; m != 0 && !incompatible; m &= m - 1) {
    incompatible = (partners_[static_cast<std::size_t>(__builtin_ctzll(m))] & present_) != 0;
  }
  if (incompatible) {
    for (const auto& [a, b] : incompatible_) {
      if ((present_ >> a & 1) == 0 || (present_ >> b & 1) == 0) continue;
      pair(Kind::kIncompatible, first_written_[static_cast<std::size_t>(a)], " ",
           first_written_[static_cast<std::size_t>(b)]);
    }
  }
  after_ = made;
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
  const BlockItem* item = block_items_.data();
  const auto add = [&](std::size_t n) {
    for (const BlockItem* end = item + n; item != end; ++item) {
      out.AddKept(item->kind, std::string_view(block_.data() + item->at, item->length));
    }
  };
  add(before_);
  if (bare_ != 0 && NoAddressFor(name, phone)) {
    add(bare_);
  } else {
    item += bare_;
  }
  add(after_);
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
  return front_.capacity() * sizeof(Front) + memo_.capacity() * sizeof(MemoSlot) + kept_.capacity() * sizeof(Kept) + kept_slots_.capacity() * sizeof(std::uint32_t) + texts_.capacity() +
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
  const std::size_t count = block_items_.size();
  const std::size_t text = block_.size() - kPad;  // the padding is not kept
  const bool grow = (kept_.size() + 1) * 2 > kept_slots_.size();
  const std::size_t slot_bytes =
      (grow ? std::max<std::size_t>(64, 2 * kept_slots_.size()) : kept_slots_.capacity()) * sizeof(std::uint32_t);
  const std::size_t bytes = front_.capacity() * sizeof(Front) + memo_.capacity() * sizeof(MemoSlot) + slot_bytes +
                            BytesAfter(kept_.size(), kept_.capacity(), 1, sizeof(Kept)) +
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
  const std::size_t n = field.size();
  texts_.append(block_.data(), n);
  texts_.append(block_.data() + n + kPad, block_.size() - n - kPad);
  k.first = static_cast<std::uint32_t>(items_.size());
  k.before = static_cast<std::uint32_t>(before_);
  k.bare = static_cast<std::uint32_t>(bare_);
  k.after = static_cast<std::uint32_t>(after_);
  k.coordinator = present_ & coordinator_names_;
  for (const BlockItem& b : block_items_) {
    const std::size_t at = b.at < n ? b.at : b.at - kPad;
    items_.push_back(Item{b.kind, k.key_at + static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(b.length)});
  }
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
