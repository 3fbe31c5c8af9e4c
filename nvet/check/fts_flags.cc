#include "nvet/check/fts_flags.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nvet/check/fts_address.h"
#include "pcstring/pcstring.h"
#include "pcstring/words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// `most` slots of `Slot`, halved (down to 2) while they take more than an
// eighth of `cap`; 0 when even those do not fit.
template <class Slot>
std::size_t SlotsWithinEighth(std::size_t most, std::size_t cap) {
  while (most > 2 && most * sizeof(Slot) * 8 > cap) most /= 2;
  return most * sizeof(Slot) * 8 <= cap ? most : 0;
}

}  // namespace

void FlagCheck::RegisterGroup(std::string_view names, std::vector<int>& ids) {
  ids.clear();
  ForEachName(names, [&](std::string_view n) { ids.push_back(Register(n)); });
}

FlagCheck::FlagCheck(const HashKey& key, std::size_t memory_cap) : FlagCheck() {
  key_ = &key;
  memory_cap_ = memory_cap;
  field_multipliers_[0] = key.Multiplier();
  field_multipliers_[1] = (key.Multiplier() * 0x9E3779B97F4A7C15ull) | 1;
  field_multipliers_[2] = (key.Multiplier() * 0xC2B2AE3D27D4EB4Full) | 1;
  field_multipliers_[3] = (key.Multiplier() * 0x165667B19E3779F9ull) | 1;
  // The arena in chunks of 64 KiB, smaller within an eighth of the cap.
  chunk_bytes_ = std::clamp<std::size_t>(memory_cap / 8, 256, std::size_t{64} << 10);
  // The texts' index in chunks of 4096, fewer within a 64th of the cap.
  while (texts_shift_ > 4 && (sizeof(const char*) << texts_shift_) * 64 > memory_cap) --texts_shift_;
  // 64 slots to begin with, when they fit.
  if (64 * sizeof(Slot) * 4 <= memory_cap) {
    table_.assign(64, Slot{});
    table_bits_ = 6;
  }
  // 2048 slots for the flag texts' meanings, and as many for the flags of up
  // to seven bytes, fewer within an eighth of the cap each.
  if (const std::size_t memo = SlotsWithinEighth<MemoSlot>(2048, memory_cap); memo != 0) {
    memo_.assign(memo, MemoSlot{});
    memo_shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(memo));
    memo_mask_ = memo - 1;
  }
  if (const std::size_t tiny = SlotsWithinEighth<TinySlot>(2048, memory_cap); tiny != 0) {
    tiny_.assign(tiny, TinySlot{});
    tiny_shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(tiny));
    tiny_mask_ = tiny - 1;
    tiny_slots_ = tiny_.data();
    tiny_multiplier_ = field_multipliers_[0];
  }
}

FlagCheck::FlagCheck() {
  static constexpr TinySlot kNoSlot;
  tiny_slots_ = &kNoSlot;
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
      implies_[static_cast<std::size_t>(f)] |= std::uint64_t{1} << i;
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
  if (names_.size() > kMaxNames) std::abort();  // the tables name fewer (one bit each in present_)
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
  if (!text.empty() && (text[0] | 0x20) == 'u') m.traits |= kStartsWithU;
  m.count = kinds.count;
  std::copy(kinds.kinds, kinds.kinds + kinds.count, m.kinds);
  m.busy = m.count | m.traits;
  return m;
}

namespace {

// The bytes of [p, p + n) in the low bytes of a word, zeros above (n at most
// 8; eight bytes at p may be read).
std::uint64_t LowBytes(const char* p, std::size_t n) {
  const std::uint64_t w = pcstring::LoadWord(p);
  return n >= 8 ? w : w & ((std::uint64_t{1} << (8 * n)) - 1);
}

// memcpy for the few bytes of a flag or a field, without a call for up to
// 32 of them. The two may not overlap.
[[gnu::always_inline]] inline void CopyBytes(char* d, const char* s, std::size_t n) {
  if (n >= 8 && n <= 16) {
    const std::uint64_t a = pcstring::LoadWord(s), b = pcstring::LoadWord(s + n - 8);
    pcstring::StoreWord(d, a);
    pcstring::StoreWord(d + n - 8, b);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  } else if (n <= 32) {
    // The first sixteen and the last sixteen, overlapping.
    const std::uint64_t a = pcstring::LoadWord(s), b = pcstring::LoadWord(s + 8);
    const std::uint64_t c = pcstring::LoadWord(s + n - 16), e = pcstring::LoadWord(s + n - 8);
    pcstring::StoreWord(d, a);
    pcstring::StoreWord(d + 8, b);
    pcstring::StoreWord(d + n - 16, c);
    pcstring::StoreWord(d + n - 8, e);
  } else {
    std::memcpy(d, s, n);
  }
}

// The bytes of a field whose commas are found at once.
constexpr std::size_t kBlock = 64;

// The first n bytes of a word (n at most 8), by n.
constexpr std::uint64_t kLowBytes[9] = {0,         0xFF,         0xFFFF,         0xFFFFFF,          0xFFFFFFFF,
                                        0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull, ~std::uint64_t{0}};

}  // namespace

std::uint64_t PortableCommaBits(const char* s) {
  // Each word's marks gathered into a byte.
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kBlock; i += 8) {
    const std::uint64_t marks = pcstring::BytesEqual(pcstring::LoadWord(s + i), ',') >> 7;  // bit 0 of each byte
    bits |= (marks * 0x0102040810204080ull) >> 56 << i;
  }
  return bits;
}

namespace {

// FastCommaBits, inlined.
[[gnu::always_inline]] inline std::uint64_t CommaBits(const char* s) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
    bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))} << (16 * i);
  }
  return bits;
#else
  return PortableCommaBits(s);
#endif
}

}  // namespace

std::uint64_t FastCommaBits(const char* s) { return CommaBits(s); }

inline const FlagCheck::Meaning& FlagCheck::MeaningOf(const char* p, std::size_t n) {
  if (n <= kTinyText) return MeaningOfTiny(p, n, TinyKey(LowBytes(p, n), n));
  if (n > kMemoText || memo_.empty()) return Learn(p, n, nullptr);
  return MeaningOfWords(p, n, LowBytes(p, n), n > 8 ? LowBytes(p + 8, n - 8) : 0);
}

inline const FlagCheck::Meaning& FlagCheck::MeaningOfWords(const char* p, std::size_t n, std::uint64_t w0,
                                                           std::uint64_t w1) {
  const std::size_t mask = memo_mask_;
  for (std::size_t i = ((w0 ^ (w1 * 0x9E3779B97F4A7C15ull)) * field_multipliers_[0]) >> memo_shift_;;
       i = (i + 1) & mask) {
    MemoSlot& slot = memo_[i];
    if (slot.length == n && slot.w[0] == w0 && slot.w[1] == w1) return slot.meaning;
    if (slot.length == 0) {
      if (memo_used_ * 2 > memo_mask_) return Learn(p, n, nullptr);  // half full: not remembered
      ++memo_used_;
      slot.w[0] = w0;
      slot.w[1] = w1;
      slot.length = static_cast<std::uint8_t>(n);
      return Learn(p, n, &slot.meaning);
    }
  }
}

inline const FlagCheck::Meaning& FlagCheck::MeaningOfTiny(const char* p, std::size_t n, std::uint64_t key) {
  const std::size_t i = (key * tiny_multiplier_) >> tiny_shift_;
  if (tiny_slots_[i].key == key) return tiny_slots_[i].meaning;
  return TinyAgain(p, n, key, i);
}

const FlagCheck::Meaning& FlagCheck::TinyAgain(const char* p, std::size_t n, std::uint64_t key, std::size_t i) {
  if (tiny_.empty()) return memo_.empty() ? Learn(p, n, nullptr) : MeaningOfWords(p, n, LowBytes(p, n), 0);
  for (;; i = (i + 1) & tiny_mask_) {
    TinySlot& slot = tiny_[i];
    if (slot.key == key) return slot.meaning;
    if (slot.key == 0) {
      if (tiny_used_ * 2 > tiny_mask_) return Learn(p, n, nullptr);  // half full: not remembered
      ++tiny_used_;
      slot.key = key;
      return Learn(p, n, &slot.meaning);
    }
  }
}

void FlagCheck::Buffer::Grow(std::size_t need) {
  const std::size_t room = std::max({need, 2 * capacity, std::size_t{256}});
  std::unique_ptr<char[]> more(new char[room]);
  if (size != 0) std::memcpy(more.get(), bytes.get(), size);
  bytes = std::move(more);
  capacity = room;
}

const FlagCheck::Meaning& FlagCheck::Learn(const char* p, std::size_t n, Meaning* into) {
  Meaning& m = into != nullptr ? *into : worked_out_;
  m = WorkOut(std::string_view(p, n));
  return m;
}

const FlagCheck::Meaning FlagCheck::kNoMeaning{};

const FlagCheck::Meaning& FlagCheck::TakeBusy(const Meaning& meaning, const char* p, std::size_t length) {
  const char* const base = block_.data();
  const auto item = [base, p, length](Kind kind) {
    return BlockItem{kind, static_cast<std::size_t>(p - base), length};
  };
  busy_ = true;
  const Meaning* m = &meaning;
  if ((m->traits & kStartsWithU) != 0 && !user_found_) {
    // The user flags from the first flag beginning with 'U' on (§6.1): a
    // 'U' by itself, or glued to the first user flag.
    user_found_ = true;
    if (length == 1) return kNoMeaning;
    user_items_.push_back(item(Kind::kGluedU));
    if (length - 1 > kMaxUserFlagLength) user_items_.push_back(item(Kind::kUserFlagLength));
    m = &MeaningOf(p + 1, length - 1);
    if (m->busy == 0) return *m;
  }
  for (std::size_t k = 0; k < m->count; ++k) block_items_.push_back(item(m->kinds[k]));
  if ((m->traits & kGivesAddress) != 0) address_found_ = true;
  if ((m->traits & kBareProtocol) != 0) bare_items_.push_back(item(Kind::kNoAddress));
  if ((m->traits & kTimeFlag) != 0) time_flags_.push_back(Span{static_cast<std::size_t>(p - base), length});
  return *m;
}

const FlagCheck::Meaning& FlagCheck::TakeOther(const char* p, std::size_t length) {
  if (user_found_ && length > kMaxUserFlagLength) {
    busy_ = true;
    user_items_.push_back(BlockItem{Kind::kUserFlagLength, static_cast<std::size_t>(p - block_.data()), length});
  }
  const Meaning& m = MeaningOf(p, length);
  return m.busy == 0 ? m : TakeBusy(m, p, length);
}

void FlagCheck::Analyse(std::string_view field) {
  // The field is looked through in a copy of it with room behind it, so
  // that a word may be read from anywhere in it and its commas found a
  // block of kBlock bytes at a time; the room's bytes are never looked at.
  const std::size_t n = field.size();
  block_.size = 0;
  pad_ = ((n + 8 + kBlock - 1) & ~(kBlock - 1)) - n;
  char* const copy = block_.Extend(n + pad_);
  CopyBytes(copy, field.data(), n);
  block_items_.clear();
  if (busy_) {
    // Only TakeBusy and TakeOther fill these.
    user_items_.clear();
    bare_items_.clear();
    time_flags_.clear();
    busy_ = false;
  }
  user_found_ = false;
  address_found_ = false;

  // The flags as written, each by its meaning. Of the flags of the tables
  // the first of each name is noted. The findings about the user flags come
  // first (user_items_), then those about each flag by itself.
  const char* const base = block_.data();
  std::uint64_t implied = 0;  // the names that the names present imply
  std::uint64_t present = 0;  // present_ while the flags are looked through
  std::size_t ordered = 0;    // ordered_, the same
  // The flags of up to kTinyText bytes are looked up here by their first
  // slot, the memo's place kept in registers; the others by TakeOther.
  const TinySlot* const tiny = tiny_slots_;
  const std::uint64_t multiplier = tiny_multiplier_;
  const unsigned tiny_shift = tiny_shift_;
  const char* const end = base + n;
  const char* p = base;  // the flag's start
  for (const char* block = base; block <= end; block += kBlock) {
    // A bit for each comma of the block, and one for the field's end.
    std::uint64_t ends = CommaBits(block);
    if (static_cast<std::size_t>(end - block) < kBlock) {
      const std::uint64_t last = std::uint64_t{1} << (end - block);
      ends = (ends & (last - 1)) | last;
    }
    for (; ends != 0; ends &= ends - 1) {
      const char* const stop = block + __builtin_ctzll(ends);
      const char* const flag = p;
      const auto length = static_cast<std::size_t>(stop - flag);
      p = stop + 1;
      if (length == 0) continue;
      const Meaning* m;
      if (length <= kTinyText) {
        const std::uint64_t key = TinyKey(pcstring::LoadWord(flag) & kLowBytes[length], length);
        const std::size_t i = (key * multiplier) >> tiny_shift;
        m = tiny[i].key == key ? &tiny[i].meaning : &TinyAgain(flag, length, key, i);
        if (m->busy != 0) m = &TakeBusy(*m, flag, length);
      } else {
        m = &TakeOther(flag, length);
      }
      if (m->name >= 0) {
        const auto i = static_cast<std::size_t>(m->name);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((present & bit) == 0) {
          present |= bit;
          implied |= implies_[i];
          first_written_[i] = Span{static_cast<std::size_t>(flag - base), length};
          order_[ordered++] = static_cast<std::uint8_t>(i);
        }
      }
    }
  }
  present_ = present;
  ordered_ = ordered;
  before_ = 0;
  bare_ = 0;
  if (busy_) {
    if (!user_items_.empty()) block_items_.insert(block_items_.begin(), user_items_.begin(), user_items_.end());
    before_ = block_items_.size();
    // A protocol flag without an address needs one elsewhere: in another
    // Internet flag, or in the entry's other fields (NoAddressFor).
    if (!address_found_ && !bare_items_.empty()) {
      block_items_.insert(block_items_.end(), bare_items_.begin(), bare_items_.end());
      bare_ = bare_items_.size();
    }
  }

  // Findings of two flags: their details made behind the field's text.
  std::size_t made = 0;
  // The separator's bytes (at most 8) as a word, zeros behind them.
  const auto word = [](std::string_view separator) {
    std::uint64_t w = 0;
    for (std::size_t i = separator.size(); i-- > 0;) w = w << 8 | static_cast<unsigned char>(separator[i]);
    return w;
  };
  const auto pair = [this, &made](Kind kind, Span a, std::uint64_t separator, std::size_t separator_length,
                                  Span b) __attribute__((always_inline)) {
    const std::size_t at = block_.size;
    const std::size_t length = a.length + separator_length + b.length;
    if (a.length <= 8 && b.length <= 8) {
      // Whole words, each store past the text's bytes so far overwritten
      // by the next or left in the room behind the details (a word may be
      // read from anywhere in the field's text).
      char* d = block_.Extend(length + 8);
      block_.size -= 8;
      const char* const text = block_.data();
      pcstring::StoreWord(d, pcstring::LoadWord(text + a.at));
      pcstring::StoreWord(d + a.length, separator);
      pcstring::StoreWord(d + a.length + separator_length, pcstring::LoadWord(text + b.at));
    } else {
      char* d = block_.Extend(length);
      std::memcpy(d, block_.data() + a.at, a.length);
      for (std::size_t i = 0; i < separator_length; ++i) d[a.length + i] = static_cast<char>(separator >> (8 * i));
      std::memcpy(d + a.length + separator_length, block_.data() + b.at, b.length);
    }
    block_items_.push_back(BlockItem{kind, at, length});
    ++made;
  };
  static constexpr std::string_view kBlank = " ", kBy = " by ";
  const bool cm = busy_ && cm_ >= 0 && (present_ >> cm_ & 1) != 0;
  if (cm) {
    for (const Span t : time_flags_) {
      pair(Kind::kCmTime, first_written_[static_cast<std::size_t>(cm_)], word(kBlank), kBlank.size(), t);
    }
  }

  // Each implied flag once (in field order), with the first flag of the
  // entry that implies it.
  implied &= present_;
  for (std::size_t k = 0; k < ordered_ && implied != 0; ++k) {
    const std::uint8_t id = order_[k];
    if ((implied >> id & 1) == 0) continue;
    implied &= ~(std::uint64_t{1} << id);
    const std::uint64_t by = present_ & names_[id].implied_by;
    if (by == 0) continue;
    std::size_t first = __builtin_ctzll(by);
    for (std::uint64_t m = by & (by - 1); m != 0; m &= m - 1) {
      const auto g = static_cast<std::size_t>(__builtin_ctzll(m));
      if (first_written_[g].at < first_written_[first].at) first = g;  // the earlier in the field
    }
    pair(Kind::kImpliedFlag, first_written_[id], word(kBy), kBy.size(), first_written_[first]);
  }

  // The pairs in table order, looked through only when the field has one.
  bool incompatible = false;
  for (std::uint64_t m = present_ & incompatible_names_; m != 0 && !incompatible; m &= m - 1) {
    incompatible = (partners_[static_cast<std::size_t>(__builtin_ctzll(m))] & present_) != 0;
  }
  if (incompatible) {
    for (const auto& [a, b] : incompatible_) {
      if ((present_ >> a & 1) == 0 || (present_ >> b & 1) == 0) continue;
      pair(Kind::kIncompatible, first_written_[static_cast<std::size_t>(a)], word(kBlank), kBlank.size(),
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

void FlagCheck::CheckNumbered(std::string_view field, std::string_view name, std::string_view phone, FtsList& out,
                              std::uint32_t number) {
  // Met for the first time under its number: worked out, not looked for by
  // its text (a field of a line the checker numbered is met again under
  // its number).
  CheckFresh(field, 0, 0, name, phone, out, number);
}

inline void FlagCheck::NoteNumber(std::uint32_t number, std::uint32_t ref) {
  std::vector<std::uint32_t>& refs = by_number_[number & 1];
  const std::size_t at = number >> 1;
  if (at >= refs.size() && !GrowNumbers(refs, at)) return;
  refs[at] = ref;
}

bool FlagCheck::GrowNumbers(std::vector<std::uint32_t>& refs, std::size_t at) {
  // Grown as a vector grows, within the cap.
  const std::size_t size = std::max(at + 1, 2 * refs.size());
  if (memory_bytes() + (size - refs.capacity()) * sizeof(std::uint32_t) > memory_cap_) return false;
  refs.reserve(size);
  refs.resize(size, 0);
  return true;
}

void FlagCheck::CheckNew(std::string_view field, std::uint32_t tag, std::size_t free, std::string_view name,
                         std::string_view phone, FtsList& out) {
  CheckFresh(field, tag, free, name, phone, out);
}

void FlagCheck::Replay(const char* text, std::string_view name, std::string_view phone, FtsList& out) {
  const auto traits = static_cast<unsigned char>(text[-1]);
  present_ = 0;
  if ((traits >> 1) != 0) {
    for (std::size_t i = 0; i < std::size(coordinator_); ++i) {
      if ((traits >> (1 + i) & 1) != 0) present_ |= std::uint64_t{1} << coordinator_[i];
    }
    if ((traits >> (1 + std::size(coordinator_)) & 1) != 0) present_ |= std::uint64_t{1} << nc_;
  }
  if ((traits & kHasFindings) == 0) return;
  std::uint32_t counts[3];  // before, bare, after
  // In front of the traits: the length, then the counts.
  const char* const at = text - 1 - sizeof(std::uint32_t) - sizeof counts;
  std::memcpy(counts, at, sizeof counts);
  const char* item = at - (std::size_t{counts[0]} + counts[1] + counts[2]) * sizeof(Item);
  const auto add = [&](std::uint32_t n) {
    for (const char* end = item + n * sizeof(Item); item != end; item += sizeof(Item)) {
      Item it;
      std::memcpy(&it, item, sizeof it);
      out.AddKept(static_cast<Kind>(it.kind), std::string_view(text + it.at, it.length));
    }
  };
  add(counts[0]);
  if (counts[1] != 0 && NoAddressFor(name, phone)) {
    add(counts[1]);
  } else {
    item += std::size_t{counts[1]} * sizeof(Item);
  }
  add(counts[2]);
}

inline std::uint32_t FlagCheck::CheckFresh(std::string_view field, std::uint32_t tag, std::size_t free,
                                    std::string_view name, std::string_view phone, FtsList& out,
                                    std::uint32_t number) {
  Analyse(field);
  std::uint32_t ref = 0;
  if (!table_.empty()) {
    if (number == KnownField::kNone) {
      ref = Remember(field, true, tag, free);
    } else if (block_items_.empty() && (present_ & coordinator_names_) == 0) {
      NoteNumber(number, kGivesNothing);  // nothing to keep but that
    } else if ((ref = Remember(field, false, 0, 0)) != 0) {
      NoteNumber(number, ref);
    }
  }
  const BlockItem* item = block_items_.data();
  const char* const details = block_.data();
  const auto add = [&](std::size_t n) {
    for (const BlockItem* end = item + n; item != end; ++item) {
      out.AddKept(item->kind, std::string_view(details + item->at, item->length));
    }
  };
  add(before_);
  if (bare_ != 0 && NoAddressFor(name, phone)) {
    add(bare_);
  } else {
    item += bare_;
  }
  add(after_);
  return ref;
}

std::size_t FlagCheck::memory_bytes() const {
  return table_.capacity() * sizeof(Slot) + memo_.capacity() * sizeof(MemoSlot) +
         tiny_.capacity() * sizeof(TinySlot) + arena_bytes_ +
         (texts_.size() * sizeof(const char*) << texts_shift_) +
         (by_number_[0].capacity() + by_number_[1].capacity()) * sizeof(std::uint32_t);
}

bool FlagCheck::RoomToGrow(bool grow, std::size_t chunk, bool new_texts) const {
  if (grow && table_bits_ >= 32) return false;
  const std::size_t table_bytes = (grow ? 2 * table_.size() : table_.size()) * sizeof(Slot);
  const std::size_t texts_bytes = (texts_.size() + (new_texts ? 1 : 0)) * sizeof(const char*) << texts_shift_;
  const std::size_t numbers_bytes = (by_number_[0].capacity() + by_number_[1].capacity()) * sizeof(std::uint32_t);
  return table_bytes + memo_.capacity() * sizeof(MemoSlot) + tiny_.capacity() * sizeof(TinySlot) + arena_bytes_ +
             chunk + texts_bytes + numbers_bytes <=
         memory_cap_;
}

std::uint32_t FlagCheck::Remember(std::string_view field, bool in_table, std::uint32_t tag, std::size_t free) {
  const std::size_t n = field.size();
  const std::size_t items = block_items_.size();
  const std::size_t details = block_.size - n - pad_;  // the room behind the text is not kept
  const std::size_t front = (items == 0 ? 0 : 3 * sizeof(std::uint32_t) + items * sizeof(Item)) + sizeof(std::uint32_t) + 1;
  const std::size_t need = front + n + details;
  if (n + details > UINT32_MAX || items > UINT32_MAX / sizeof(Item) || fields_kept_ + 1 >= UINT32_MAX) return 0;
  const bool grow = in_table && (table_used_ + 1) * 4 > table_.size() * 3;
  const bool new_chunk = need > arena_left_;
  const std::size_t chunk = std::max(need, chunk_bytes_);
  const bool new_texts = (fields_kept_ & ((std::size_t{1} << texts_shift_) - 1)) == 0;
  // The bytes taken change only when something grows (the table by number
  // grows within the cap by itself).
  if ((grow || new_chunk || new_texts) && !RoomToGrow(grow, new_chunk ? chunk : 0, new_texts)) return 0;
  if (new_chunk) {
    chunks_.push_back(std::unique_ptr<char[]>(new char[chunk]));
    arena_at_ = chunks_.back().get();
    arena_left_ = chunk;
    arena_bytes_ += chunk;
  }
  char* d = arena_at_;
  arena_at_ += need;
  arena_left_ -= need;

  // The findings, their counts, the traits, the text, the details.
  unsigned char traits = 0;
  if ((present_ & coordinator_names_) != 0) {
    for (std::size_t i = 0; i < std::size(coordinator_); ++i) {
      if ((present_ >> coordinator_[i] & 1) != 0) traits |= static_cast<unsigned char>(1u << (1 + i));
    }
    if ((present_ >> nc_ & 1) != 0) traits |= static_cast<unsigned char>(1u << (1 + std::size(coordinator_)));
  }
  if (items != 0) {
    traits |= kHasFindings;
    for (const BlockItem& b : block_items_) {
      const std::size_t at = b.at < n ? b.at : b.at - pad_;
      const Item it{static_cast<std::uint32_t>(b.kind), static_cast<std::uint32_t>(at),
                    static_cast<std::uint32_t>(b.length)};
      std::memcpy(d, &it, sizeof it);
      d += sizeof it;
    }
    const std::uint32_t counts[3] = {static_cast<std::uint32_t>(before_), static_cast<std::uint32_t>(bare_),
                                     static_cast<std::uint32_t>(after_)};
    std::memcpy(d, counts, sizeof counts);
    d += sizeof counts;
  }
  const auto length = static_cast<std::uint32_t>(n);
  std::memcpy(d, &length, sizeof length);
  d += sizeof length;
  *d++ = static_cast<char>(traits);
  char* const text = d;
  if (new_texts) texts_.push_back(std::unique_ptr<const char*[]>(new const char*[std::size_t{1} << texts_shift_]));
  const std::size_t index = fields_kept_;
  texts_.back()[index & ((std::size_t{1} << texts_shift_) - 1)] = text;
  CopyBytes(d, block_.data(), n);
  CopyBytes(d + n, block_.data() + n + pad_, details);
  ++fields_kept_;
  const auto ref = static_cast<std::uint32_t>(index + 1);
  if (!in_table) return ref;

  ++table_used_;
  if (grow) {
    std::vector<Slot> old(2 * table_.size());
    old.swap(table_);
    ++table_bits_;
    const std::size_t mask = table_.size() - 1;
    for (const Slot& s : old) {
      if (s.text == nullptr) continue;
      std::size_t i = s.tag >> (32 - table_bits_);
      while (table_[i].text != nullptr) i = (i + 1) & mask;
      table_[i] = s;
    }
    free = tag >> (32 - table_bits_);
    while (table_[free].text != nullptr) free = (free + 1) & mask;
  }
  table_[free] = Slot{text, tag, static_cast<std::uint32_t>(n)};
  return ref;
}

}  // namespace nvet::fts
