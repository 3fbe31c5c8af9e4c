// A deterministic nodelist for the profile-guided build to train nvet on.
//
//   train_nodelist BYTES SEED OUT
//
// Writes a nodelist of about BYTES bytes to OUT: the same arguments give the
// same bytes on every machine (its own random generator, no library
// distribution). The list has the shape of a real one, so that the branches
// of the check take the sides they take on real lists: ';A' and ';S' comment
// blocks, zones with their regions and nets, Host and Hub lines with their
// nodes, Pvt/Hold/Down entries, flags of the 1996 and 2009 kinds in their
// usual shares (mixed case, user flags, internet flags with values, a few
// thousand distinct flag fields), and about one entry in twenty with a fault
// (unknown or misspelt flags, empty and blank flags, duplicates, two X flags,
// exclusive pairs, faulty user flags, trailing commas, bad speeds and phones,
// bytes out of range, repeated numbers). Every name and phone is invented.
// Lines end in CR LF, the file in 0x1A.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Flags = std::vector<std::string>;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state moves on by a fixed odd step and the lines below only mix a copy of it, so the
    // seed and the number of draws so far decide each value.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // The top 53 bits fit a double exactly, so the result lies in [0, 1) and never reaches 1. Range,
  // Chance and the picks build on that.
  double Real() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Real() < p; }
  // A number in [lo, hi).
  long Range(long lo, long hi) { return lo + static_cast<long>(Real() * static_cast<double>(hi - lo)); }
  // Box-Muller: two uniform draws make one normal value. 1.0 - Real() lies in (0, 1], which keeps
  // log away from 0. The declaration draws u before v.
  double Gauss(double mean, double sd) {
    double u = 1.0 - Real(), v = Real();
    return mean + sd * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
  // The vector must not be empty: the index would be 0 all the same. The result refers into the
  // vector, so copy it before the vector changes.
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Range(0, static_cast<long>(v.size())))]; }

 private:
  uint64_t state_;
};

// A choice by weight.
struct Weighted {
  std::vector<std::pair<std::string, double>> items;
  // Walks along the weights, which need not add up to a round sum. With kSpeed1996 the total is
  // 1000.3; a draw of x = 950 passes 9600 (913), leaves 37, and 37 is below 71, so 300 is picked.
  const std::string& Pick(Random& r) const {
    double total = 0;
    for (const auto& i : items) total += i.second;
    double x = r.Real() * total;
    for (const auto& i : items) {
      if (x < i.second) return i.first;
      x -= i.second;
    }
    // Rounding in the subtractions can leave x at or just above the last weight; the last item
    // then takes it. The list must not be empty.
    return items.back().first;
  }
};

const Weighted kSpeed1996{{{"9600", 913}, {"300", 71}, {"2400", 16}, {"1200", 0.3}}};
const Weighted kSpeed2009{{{"9600", 726}, {"300", 184}, {"33600", 70}, {"28800", 8}, {"2400", 6},
                           {"14400", 4}, {"19200", 2}, {"1200", 1}, {"16800", 0.5}}};
// The empty item stands for no lead flag at all, here 16 in 1000; MakeFlags leaves it out. The X
// flag tables use an empty item in the same way.
const Weighted kLead1996{{{"CM", 797}, {"MO", 150}, {"LO", 25}, {"MN", 12}, {"", 16}}};
const Weighted kLead2009{{{"CM", 399}, {"MO", 500}, {"LO", 60}, {"MN", 28}, {"", 13}}};
const Weighted kX1996{{{"XA", 717}, {"XX", 177}, {"XW", 16}, {"XR", 3}, {"XB", 2.3}, {"XC", 2.3},
                       {"XP", 2}, {"", 80}}};
const Weighted kX2009{{{"XX", 359}, {"XA", 305}, {"XW", 37}, {"XR", 6}, {"XB", 1}, {"", 292}}};
// Other flags, each with its own share of the entries.
const std::vector<std::pair<std::string, double>> kOther1996{
    {"V32B", .586}, {"V42B", .59}, {"V34", .367}, {"VFC", .28}, {"H16", .122}, {"V32T", .103},
    {"ZYX", .10},   {"MNP", .043}, {"HST", .038}, {"V32", .037}, {"V42", .019}, {"H14", .015},
    {"Z19", .003},  {"PEP", .0023}, {"V22", .0015}, {"GUUCP", .0015}, {"H96", .0014},
    {"#18", .0022}, {"!20", .0009}, {"#20", .0003}};
const std::vector<std::pair<std::string, double>> kOther2009{
    {"V34", .485}, {"V42B", .41},  {"V32B", .276}, {"IBN", .218}, {"VFC", .114}, {"H16", .089},
    {"V32T", .083}, {"#20", .075}, {"X75", .063},  {"ZYX", .056}, {"IFC", .055}, {"ITN", .03},
    {"!20", .024}, {"ICM", .023},  {"V90C", .022}, {"PING", .017}, {"HST", .017}, {"V32", .016},
    {"IFT", .016}, {"Z19", .014},  {"IMI", .014},  {"#18", .014}, {"V110H", .013}, {"V90S", .0125},
    {"V42", .009}, {"X2C", .008},  {"IUC", .008},  {"IVM", .008}, {"X2S", .007}, {"#01", .007},
    {"V120H", .006}, {"ITX", .0045}, {"V110L", .0043}, {"IP", .0036}, {"MNP", .0028}};
const Weighted kUser{{{"ENC", 848}, {"NEC", 300}, {"NC", 140}, {"TVE", 230}, {"TWE", 170},
                      {"TVF", 137}, {"TVd", 200}, {"TWF", 100}, {"TUE", 130}, {"TSF", 75},
                      {"TUF", 97}, {"Tcd", 91}, {"NPK", 115}, {"CDP", 23}, {"REC", 20},
                      {"ZEC", 8}, {"SMH", 5}, {"FAX", 60}}};
// These weights decide only which countries a zone gets. Zone() gives the chosen ones new weights,
// and NewPlan draws from those.
const Weighted kCountry{{{"1", 11929}, {"49", 7070}, {"7", 5600}, {"31", 1137}, {"380", 1680},
                         {"44", 912}, {"61", 790}, {"46", 670}, {"886", 639}, {"39", 570},
                         {"45", 537}, {"54", 413}, {"32", 341}, {"34", 325}, {"41", 315},
                         {"43", 262}, {"64", 258}, {"55", 235}, {"48", 203}, {"375", 400}}};
const Weighted kNoDial{{{"", 9440}, {"Down", 275}, {"Pvt", 152}, {"Hold", 130}}};
// The names must match the comparisons in Entry; one without a branch there would change nothing.
// The weights add up to 14, so an unknown flag, at 1.5, makes up about 11 percent of the faults.
const Weighted kFault{{{"oor", 1}, {"trail", 1}, {"speed", 1}, {"phone", 1}, {"unknown", 1.5},
                       {"misspelt", 1.5}, {"empty", 1}, {"blank", 1}, {"dupflag", 1},
                       {"twox", 1}, {"excl", 1}, {"nakedu", .5}, {"longu", .5}, {"falseu", 1}}};

const std::vector<std::string> kUnknown{"QMM", "OS2", "H28", "B28", "NCM", "XM", "28800", "9600",
                                        "28.8", "14.4", "TTH", "TAX", "V22B", "H21", "V.FC",
                                        "HAYES", "USR", "BINK", "K56", "V90", "X2", "FREQ"};
const std::vector<std::string> kMisspelt{"V32BIS", "V42BIS", "V34+", "TERBO", "Z16", "LAPM",
                                         "FAX", "NEC", "M0", "24HRS", "XA:", "V3B2", "V43B",
                                         "FVC", "NMP", "XA.CM", "V32BV42B"};
// The order within a pair matters: MakeFlags keeps the first flag and drops the second. Entry puts
// whole pairs back in as a fault.
const std::vector<std::pair<std::string, std::string>> kExclusive{
    {"V90C", "V90S"}, {"X2C", "X2S"}, {"HST", "ZYX"}, {"H16", "ZYX"}, {"CM", "ICM"}, {"Z19", "H16"}};
const std::vector<std::string> kXFlags{"XA", "XX", "XW", "XR", "XB", "XC", "XP"};
// The empty last item leaves the speed field blank, so that two commas meet.
const std::vector<std::string> kBadSpeed{"14.4", "V32T", "38400", "57600", "9.6", "28.8K", "960O", ""};
const std::vector<Flags> kFalseU{{"U", "X75"}, {"U", "V32B"}, {"UVFC"}, {"U", "ENC", "V34"}, {"UV42B"}};
const std::vector<Flags> kLongU{{"U", "ENC", "NEC", "NC", "REC", "SDS", "SMH", "RPK", "NPK"},
                                {"UNEC", "ENC", "REC", "CDP", "NPK", "SDS", "TVE", "TWE", "TUF"}};
// Entry uses only the first byte of an item, so each one has to be a single byte.
const std::vector<std::string> kOutOfRange{"\x81", "\x84", "\x94", "\x8e", "\x99", "\xe1", "\x09", "\x7f", "\xfc"};
const std::vector<std::string> kSyllable{"bel", "mar", "ash", "glen", "kor", "nor", "wes", "ros",
                                         "lin", "hal", "bro", "stan", "fai", "wood", "gre", "el",
                                         "oak", "cla", "har", "la", "por", "mil", "ven", "tor",
                                         "dal", "ber", "ka", "ri", "sa", "mo", "te", "vi", "lu"};
const std::vector<std::string> kWordA{"Silver", "Harbor", "Byte", "Castle", "Night", "Owl", "Echo",
                                      "Modem", "Rainbow", "Thunder", "Pixel", "Cedar", "Falcon",
                                      "Dragon", "Garden", "Lost", "Hidden", "Digital", "River",
                                      "Copper", "Iron", "Velvet", "Golden", "Lucky", "Magic"};
const std::vector<std::string> kWordB{"BBS", "Board", "Link", "Station", "Hideout", "Outpost",
                                      "Domain", "Tower", "Connection", "Exchange", "Point",
                                      "Haven", "Gate", "Node", "Systems", "Online", "Cafe"};
const std::vector<std::string> kTownEnd{"ton", "ville", "field", "burg", "ford", "dale", "port",
                                        "haven", "stad", "berg", "heim", "ridge", "ovo", "by"};
const std::vector<std::string> kLastEnd{"son", "sen", "man", "er", "ski", "ov", "enko", "ez", "berg", "ley"};

// The parts joined; a braced list is evaluated from left to right, so the
// random draws in it come in the same order with every compiler.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto& p : parts) s += p;
  return s;
}

std::string Cap(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Each flag brings its own comma in front, so the result can follow the speed directly. An empty
// flag still shows: CM, an empty one and XA give ",CM,,XA".
std::string Join(const Flags& f, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < f.size(); ++i) (s += ',') += f[i];
  return s;
}

bool Has(const Flags& f, const std::string& x) {
  for (const auto& y : f)
    if (y == x) return true;
  return false;
}

// What a coordinator and the nodes below it have in common: country code, area, length of the
// local number and a few towns to choose from.
struct Plan {
  std::string cc, area;
  int local_len = 7;
  std::vector<std::string> towns;
};

// Writes the list from top to bottom: Run opens zones, regions and nets, these write their
// coordinator through Admin and their members through Nodes, and both end in Entry and Emit. All
// draws come from the one generator r_, so adding, dropping or moving a single draw changes
// everything written after it. The file is borrowed; main opens and closes it.
class Generator {
 public:
  // The pools are filled up front and picked from later, so that names, sysops and whole flag
  // fields repeat across entries. Their sizes and the order of the loops are part of the
  // byte-for-byte result.
  Generator(uint64_t seed, long target, FILE* out) : r_(seed), target_(target), out_(out) {
    for (int i = 0; i < 4000; ++i) names_.push_back(Name());
    for (int i = 0; i < 8000; ++i) persons_.push_back(Person());
    for (int i = 0; i < 2000; ++i) towns_.push_back(Cap(Cat({r_.Pick(kSyllable), r_.Pick(kTownEnd)})));
    for (int era = 0; era < 2; ++era)
      for (int i = 0; i < 8192; ++i) flag_pool_[era].push_back(MakeFlags(era));
  }

  // The size is tested between nets and not within them, so the output passes the target by the
  // rest of the last net and the closing line. A target of 0 gives just the comments and the end
  // mark.
  void Run() {
    Emit(";A Training Nodelist for Friday, January 9, 2026 -- Day number 009 : 04579");
    Emit(";A");
    Emit(";A Generated test data: every system, place, person and phone number is invented.");
    Emit(";S");
    Emit(";");
    int zone = 0;
    while (bytes_ < target_) {
      ++zone;
      Zone(zone);
      long region = 10 + r_.Range(0, 6), net = 100 + r_.Range(0, 51);
      for (long regions = r_.Range(5, 30); regions > 0 && bytes_ < target_; --regions) {
        // Now and then the number goes back by one, which repeats the previous region when the
        // last step was 1. The net numbers below do the same.
        Region(r_.Chance(.02) ? region - 1 : region);
        region += r_.Range(1, 4);
        // A log-normal count: the median is 4 nets, one standard deviation up is about 12, and the
        // limits 1 and 100 cut off the long tail.
        long nets = std::max(1L, std::min(100L, std::lround(std::exp(r_.Gauss(std::log(4), 1.1)))));
        for (long n = 0; n < nets && bytes_ < target_; ++n) {
          // The same shape with a median of 15 nodes; one deviation up is about 58.
          long size = std::max(1L, std::min(700L, std::lround(std::exp(r_.Gauss(std::log(15), 1.36)))));
          long number = r_.Chance(.015) ? net - 1 : net;
          // Hubs appear in 15 percent of the nets below 10 nodes and in 65 percent of the others.
          Net(number, size, !r_.Chance(size < 10 ? .85 : .35));
          net += r_.Range(1, 12);
        }
      }
    }
    Emit(";S Flags used in this list are described in the documents of the network.");
    std::fputc(0x1a, out_);
  }

 private:
  void Emit(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputs("\r\n", out_);
    // The 2 counts the CR LF, so bytes_ is the true output size that Run compares with its target.
    bytes_ += static_cast<long>(line.size()) + 2;
  }

  std::string Name() {
    double x = r_.Real();
    if (x < .3) return Cat({"The_", r_.Pick(kWordA), "_", r_.Pick(kWordB)});
    if (x < .8) return Cat({r_.Pick(kWordA), "_", r_.Pick(kWordB)});
    return Cat({Cap(Cat({r_.Pick(kSyllable), r_.Pick(kSyllable)})), "_", r_.Pick(kWordB)});
  }
  std::string Person() {
    return Cat({Cap(Cat({r_.Pick(kSyllable), r_.Pick(kSyllable)})), "_",
                Cap(Cat({r_.Pick(kSyllable), r_.Pick(kLastEnd)}))});
  }
  std::string Host() { return Cat({r_.Pick(kSyllable), r_.Pick(kSyllable), ".example.net"}); }

  // Builds one clean flag field for an era, 0 for the 1996 tables and 1 for the 2009 ones: draw
  // the flags, remove conflicts, shuffle, then put lead and X flag in front or behind. Faults are
  // added later, in Entry, so the pool itself stays free of them.
  Flags MakeFlags(int era) {
    std::string lead = (era ? kLead2009 : kLead1996).Pick(r_);
    std::string x = (era ? kX2009 : kX1996).Pick(r_);
    Flags other, times;
    // Every flag is drawn on its own, so the shares need not add up to 1. Flags starting with # or
    // ! are set aside, to come after the others unshuffled.
    for (const auto& [f, p] : era ? kOther2009 : kOther1996)
      if (r_.Chance(p)) (f[0] == '#' || f[0] == '!' ? times : other).push_back(f);
    // The independent draws would lose the link between these two flags, so V32B brings V42B along
    // in 80 percent of the cases where it is missing.
    if (!era && Has(other, "V32B") && !Has(other, "V42B") && r_.Chance(.8)) other.push_back("V42B");
    if (era) {
      if (r_.Chance(.03)) other.push_back("IBN:" + Host());
      if (r_.Chance(.02)) other.push_back("INA:" + Host());
      if (r_.Chance(.008)) other.push_back("ITN:" + std::to_string(r_.Range(1024, 65536)));
      if (r_.Chance(.006)) other.push_back("IMI:fido@" + Host());
    }
    // The clean base has no exclusive pair and one X flag at most.
    for (const auto& [a, b] : kExclusive)
      if (Has(other, a) && Has(other, b))
        for (size_t i = 0; i < other.size(); ++i)
          if (other[i] == b) other.erase(other.begin() + static_cast<long>(i));
    // The loop over the pairs looks only into other, while CM comes as the lead flag, so this pair
    // needs a check of its own. A flag occurs at most once in other, so erasing inside the loop
    // misses none.
    if (lead == "CM")
      for (size_t i = 0; i < other.size(); ++i)
        if (other[i] == "ICM") other.erase(other.begin() + static_cast<long>(i));
    // Flags such as X75 or X2C also begin with X; they push out the drawn X flag to keep to one at
    // most.
    for (const auto& f : other)
      if (f[0] == 'X') x.clear();
    // A hand-written Fisher-Yates shuffle, from the end down, each place swapping with one at or
    // before it. std::shuffle may draw differently from library to library and so change the
    // output.
    for (size_t i = other.size(); i > 1; --i) std::swap(other[i - 1], other[static_cast<size_t>(r_.Range(0, static_cast<long>(i)))]);
    Flags head;
    if (!lead.empty()) head.push_back(lead);
    if (!x.empty()) head.push_back(x);
    Flags flags;
    if (r_.Chance(.7)) {
      flags = head;
      flags.insert(flags.end(), other.begin(), other.end());
    } else {
      flags = other;
      flags.insert(flags.end(), head.begin(), head.end());
    }
    flags.insert(flags.end(), times.begin(), times.end());
    // All draws can come up empty together; the pool must not hold an empty field, as Entry counts
    // on at least one flag.
    if (flags.empty()) flags.push_back("CM");
    // Lower case comes last because the test for V32B and V42B above compares capitals. V32B turns
    // into V32b, for a whole field at once.
    if (!era && r_.Chance(.55))
      for (auto& f : flags)
        if (f == "V32B" || f == "V42B") f.back() = 'b';
    return flags;
  }

  // Picks the flags to suit the speed: 300 mostly gets CM and X75 with a few extras, anything else
  // a field from the pool of the current era. User flags go on the end, since Regular takes
  // everything from the first U onwards as user flags.
  Flags FlagsFor(const std::string& speed) {
    Flags f;
    if (speed == "300" && r_.Chance(.85)) {
      f = {"CM", "X75"};
      if (r_.Chance(.3)) f.push_back("V110H");
      if (r_.Chance(.4)) f.push_back("V34");
    } else {
      f = r_.Pick(flag_pool_[era_]);
    }
    if (r_.Chance(era_ ? .15 : .08)) {
      std::string u = kUser.Pick(r_);
      // Both spellings occur: mostly "U,ENC" as two flags, otherwise "UENC" as one.
      if (r_.Chance(.9)) {
        f.push_back("U");
        f.push_back(u);
      } else {
        f.push_back("U" + u);
      }
      if (r_.Chance(.2)) f.push_back(kUser.Pick(r_));
    }
    return f;
  }

  // Country 1 gets the form 1-area-three-four digits. Elsewhere the local part has exactly
  // local_len digits and starts with 2 to 9: for a length of 7 the range is 2000000 up to 9999999.
  std::string Phone(const Plan& p) {
    if (p.cc == "1")
      return Cat({"1-", p.area, "-", std::to_string(r_.Range(200, 1000)), "-",
                  std::to_string(1000 + r_.Range(0, 9000))});
    long lo = 2, hi = 10;
    for (int i = 1; i < p.local_len; ++i) lo *= 10, hi *= 10;
    return p.cc + "-" + p.area + "-" + std::to_string(r_.Range(lo, hi));
  }

  // Needs zone_cc_ filled and suffix_ set beforehand, so callers do that first. The length is
  // drawn for country 1 too, although Phone then ignores it.
  Plan NewPlan() {
    Plan p;
    p.cc = zone_cc_.Pick(r_);
    p.area = p.cc == "1" ? std::to_string(r_.Range(200, 1000)) : std::to_string(r_.Range(1, 1000));
    p.local_len = static_cast<int>(r_.Range(5, 9));
    for (long i = r_.Range(2, 7); i > 0; --i) p.towns.push_back(r_.Pick(towns_) + suffix_);
    return p;
  }

  // The index of the first flag that begins with U, or the size if there is none. An empty flag is
  // no trouble, as its [0] is the terminating null character.
  size_t Regular(const Flags& f) {
    for (size_t i = 0; i < f.size(); ++i)
      if (f[i][0] == 'U') return i;
    return f.size();
  }

  // Every system line passes through here. In 4.5 percent of the calls one kind of fault is worked
  // into the fields, which are taken by value so that the pools and the caller's phone stay as
  // they were.
  void Entry(const std::string& keyword, long number, std::string name, std::string place,
             std::string sysop, std::string phone, std::string speed, Flags flags) {
    bool trail = false;
    if (r_.Chance(.045)) {
      const std::string& kind = kFault.Pick(r_);
      size_t reg = Regular(flags);
      // A random position among the first n; n has to be at least 1. It asks for flags.begin()
      // anew in each call, since an insert makes older iterators invalid. With CM,V34,U,ENC reg is
      // 2, and at(reg + 1) gives 0 to 2, never a place behind the U.
      auto at = [&](size_t n) { return flags.begin() + r_.Range(0, static_cast<long>(n)); };
      if (kind == "oor") {
        std::string& s = r_.Chance(.5) ? sysop : place;
        // The index starts at 1, so the first byte of the name stays as it is.
        s[static_cast<size_t>(r_.Range(1, static_cast<long>(s.size())))] = r_.Pick(kOutOfRange)[0];
      } else if (kind == "trail") {
        trail = true;
      } else if (kind == "speed") {
        speed = r_.Pick(kBadSpeed);
      } else if (kind == "phone") {
        std::string digits;
        for (char c : phone)
          if (c != '-') digits += c;
        double x = r_.Real();
        // From 1-212-555-1234 come 12125551234, 12-125551234 and -1-212-555-1234, with shares of
        // 40, 30 and 15 percent; the rest become Unpublished.
        phone = x < .4 ? digits : x < .7 ? digits.substr(0, 2) + "-" + digits.substr(2) : x < .85 ? "-" + phone : "Unpublished";
      } else if (kind == "unknown") {
        std::string f = r_.Pick(kUnknown);
        flags.insert(at(reg + 1), f);
      } else if (kind == "misspelt") {
        std::string f = r_.Pick(kMisspelt);
        flags.insert(at(reg + 1), f);
      } else if (kind == "empty") {
        // The position is always in front of an existing flag, so the empty one shows as two
        // commas together and not as the trailing comma of another fault.
        flags.insert(at(std::max<size_t>(1, reg)), "");
      } else if (kind == "blank" && reg > 0) {
        std::string& f = *at(reg);
        f = r_.Chance(.6) ? " " + f : f + " ";
      } else if (kind == "dupflag" && reg > 0) {
        // Copied out first, because the insert shifts the elements. The copy goes behind the last
        // regular flag, still in front of the user flags.
        std::string f = *at(reg);
        flags.insert(flags.begin() + static_cast<long>(reg), f);
      } else if (kind == "twox") {
        for (int i = 0; i < 2; ++i) {
          std::string f = r_.Pick(kXFlags);
          flags.insert(at(reg + 1), f);
        }
      } else if (kind == "excl") {
        const auto& [a, b] = r_.Pick(kExclusive);
        flags.insert(at(reg + 1), a);
        // The first insert made the regular part one longer, hence reg + 2. The second flag may
        // land before or behind the first.
        flags.insert(at(reg + 2), b);
      } else if (kind == "nakedu") {
        flags.resize(reg);
        flags.push_back("U");
      } else if (kind == "longu" || kind == "falseu") {
        // The old user flags are cut off before the faulty set is added, so only one U part
        // remains.
        flags.resize(reg);
        const Flags& u = kind == "longu" ? r_.Pick(kLongU) : r_.Pick(kFalseU);
        flags.insert(flags.end(), u.begin(), u.end());
      }
    }
    std::string line = keyword + "," + std::to_string(number) + "," + name + "," + place + "," + sysop +
                       "," + phone + "," + speed + Join(flags);
    if (trail) line += ',';
    Emit(line);
  }

  std::string Speed() { return (era_ ? kSpeed2009 : kSpeed1996).Pick(r_); }

  // With a phone given, the entry has no keyword and repeats that number. The draws stand in
  // statements of their own because the order in which call arguments are evaluated is left to the
  // compiler; only FlagsFor may draw inside the call.
  void Node(const Plan& p, long number, const std::string* phone = nullptr) {
    std::string keyword = phone ? "" : kNoDial.Pick(r_);
    std::string ph = phone ? *phone : keyword == "Pvt" ? "-Unpublished-" : Phone(p);
    std::string sp = Speed();
    const std::string& name = r_.Pick(names_);
    const std::string& place = r_.Pick(p.towns);
    const std::string& sysop = r_.Pick(persons_);
    Entry(keyword, number, name, place, sysop, ph, sp, FlagsFor(sp));
  }

  void Admin(const std::string& keyword, long number, const std::string& name, const Plan& p,
             const std::string& phone) {
    std::string sp = Speed();
    // Half of the slow coordinators are raised to 9600, before FlagsFor looks at the speed, so
    // that flags and speed agree.
    if (sp == "300" && r_.Chance(.5)) sp = "9600";
    const std::string& place = r_.Pick(p.towns);
    const std::string& sysop = r_.Pick(persons_);
    Entry(keyword, number, name, place, sysop, phone, sp, FlagsFor(sp));
  }

  // `count` nodes numbered upwards from `from`; the first may repeat the
  // coordinator's phone. Returns the last number.
  long Nodes(const Plan& p, long count, long from, const std::string* phone) {
    long n = from;
    std::vector<long> used;
    for (long i = 0; i < count; ++i) {
      n += r_.Chance(.55) ? 1 : r_.Range(2, 12);
      // A repeated number or a 0 goes only into num; n counts on undisturbed, and Net works out
      // the next hub number from it. The first node never draws for a repeat, as there is nothing
      // to repeat yet.
      long num = used.size() && r_.Chance(.006) ? r_.Pick(used) : r_.Chance(.002) ? 0 : n;
      used.push_back(num);
      Node(p, num, i == 0 && phone ? phone : nullptr);
    }
    return n;
  }

  // Sets what the whole zone shares: its countries, its share of 2009 nets and an empty town
  // suffix. All of it has to stand before NewPlan and the first entry.
  void Zone(int number) {
    zone_cc_.items.clear();
    // Two to eight countries with weights from .1 to 1.1; the same one may come twice, which adds
    // to its share.
    for (long i = r_.Range(2, 9); i > 0; --i) zone_cc_.items.push_back({kCountry.Pick(r_), r_.Real() + .1});
    era2009_ = r_.Chance(.5) ? .1 : .5;
    era_ = r_.Chance(era2009_);
    suffix_.clear();
    Plan p = NewPlan();
    std::string phone = Phone(p);
    // From the second zone on, one in a hundred repeats the number before it; the name keeps the
    // real count.
    Admin("Zone", number > 1 && r_.Chance(.01) ? number - 1 : number, "Zone_" + std::to_string(number), p, phone);
    long count = r_.Range(0, 7);
    Nodes(p, count, 0, r_.Chance(.7) ? &phone : nullptr);
    Emit(";");
  }

  void Region(long number) {
    // Stays in force for the nets that follow, so the towns of a region share an ending. The era
    // is not drawn again here but carried over from the zone or the last net.
    suffix_ = r_.Chance(.7) ? "_" + r_.Pick(kSyllable) : std::string();
    Plan p = NewPlan();
    std::string phone = Phone(p);
    Admin("Region", number, "Region_" + std::to_string(number), p, phone);
    long count = r_.Range(0, 9);
    Nodes(p, count, 0, r_.Chance(.6) ? &phone : nullptr);
    Emit(";");
  }

  // Writes a Host with the nodes directly below it, then hubs with a block of nodes each until the
  // wanted size is used up. The era is drawn afresh, so old and new styles mix within a zone.
  void Net(long number, long size, bool hubs) {
    era_ = r_.Chance(era2009_);
    Plan p = NewPlan();
    std::string phone = Phone(p);
    Admin("Host", number, r_.Pick(p.towns) + "_Net", p, phone);
    // With hubs, 10 to 50 percent of the nodes sit directly under the host: 10 to 49 for a size of
    // 100.
    long direct = hubs ? static_cast<long>(static_cast<double>(size) * (.1 + .4 * r_.Real())) : size;
    long n = Nodes(p, direct, 0, r_.Chance(.84) ? &phone : nullptr);
    long step = size < 60 ? 10 : 100;
    std::vector<long> hubs_used;
    for (long left = size - direct; left > 0;) {
      // The next multiple of step above the last node: with step 10, both 37 and 30 lead to 40,
      // and 40 leads to 50.
      long hub = (n / step + 1) * step;
      // Two percent of the later hubs reuse an earlier number, while their name and nodes follow
      // the new one.
      hubs_used.push_back(hubs_used.size() && r_.Chance(.02) ? r_.Pick(hubs_used) : hub);
      std::string hub_phone = Phone(p);
      Admin("Hub", hubs_used.back(), "Hub_" + std::to_string(hub), p, hub_phone);
      long block = r_.Chance(.03) ? 0 : std::max(1L, std::min(150L, std::lround(std::exp(r_.Gauss(std::log(9), .85)))));
      n = Nodes(p, block, hub, r_.Chance(.62) ? &hub_phone : nullptr);
      // A hub without nodes still counts as one, otherwise a run of empty blocks would not bring
      // the loop nearer its end.
      left -= std::max(1L, block);
    }
    Emit(";");
  }

  Random r_;
  long target_;
  FILE* out_;
  long bytes_ = 0;
  std::vector<std::string> names_, persons_, towns_;
  std::vector<Flags> flag_pool_[2];
  Weighted zone_cc_;
  double era2009_ = .1;
  int era_ = 0;
  std::string suffix_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: train_nodelist BYTES SEED OUT\n", stderr);
    return 2;
  }
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  // Text that is not a number reads as 0: a seed of 0 is as good as any other, and a size of 0
  // gives a list without entries.
  Generator(std::strtoull(argv[2], nullptr, 10), std::atol(argv[1]), out).Run();
  // Buffered output may reach the disk only at this point, so a full disk can first show in the
  // result of fclose.
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
