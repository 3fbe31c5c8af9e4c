#include "nvet/driver/command_line.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "pcstring/pcstring.h"

namespace nvet {

namespace {

enum class Takes {
  kNothing,        // --name
  kValue,          // --name=value or --name value
  kOptionalValue,  // --name or --name=value
  kFileName,       // --name=FILE or --name FILE; without a name a failure stop
};

// One long option: its name without "--", what it takes and what it does.
// `value` is empty for an option given without one.
struct LongOption {
  std::string_view name;
  Takes takes;
  void (*apply)(CommandLine& c, const std::string& value);
};

// The long options. A new option is one row here (and, when it is a setting
// of the run, its member in Options).
const LongOption kLongOptions[] = {
    {"help", Takes::kNothing, [](CommandLine& c, const std::string&) { c.usage = true; }},
    {"html", Takes::kFileName, [](CommandLine& c, const std::string& file) { c.options.html_file = file; }},
    {"version", Takes::kNothing, [](CommandLine& c, const std::string&) { c.version = true; }},
    {"apply", Takes::kFileName, [](CommandLine& c, const std::string& v) { c.options.apply = v; }},
    {"write", Takes::kFileName, [](CommandLine& c, const std::string& v) { c.options.write = v; }},
    {"json", Takes::kOptionalValue,
     [](CommandLine& c, const std::string& value) {
       c.options.json = true;
       c.options.json_file = value == "-" ? std::string() : value;
     }},
    {"line-numbers", Takes::kNothing, [](CommandLine& c, const std::string&) { c.options.line_numbers = true; }},
    {"strict", Takes::kNothing, [](CommandLine& c, const std::string&) { c.options.strict = true; }},
    {"fts", Takes::kNothing, [](CommandLine& c, const std::string&) { c.options.FTS = true; }},
};

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& ch : l) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return l;
}

const LongOption* FindLongOption(std::string_view name) {
  const std::string l = Lower(name);
  for (const LongOption& o : kLongOptions) {
    if (o.name == l) return &o;
  }
  return nullptr;
}

// True when `p` asks for the usage text whatever else is given: it holds a
// '?', or it is --help, or an option's value after '=' is.
bool AsksForUsage(std::string_view p) {
  if (p.find('?') != std::string_view::npos) return true;
  const std::size_t eq = p.find('=');
  const std::string_view value = eq == std::string_view::npos ? p : p.substr(eq + 1);
  return Lower(p) == "--help" || Lower(value) == "--help";
}

// A parameter that can stand as the value of the switch in front of it.
bool CanBeValue(std::string_view p) { return p.empty() ? false : p[0] != '-' || p == "-"; }

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  if (args.empty()) {
    c.usage = true;
    return c;
  }
  std::vector<std::string> params;
  for (const std::string& a : args) {
    const std::string_view p = pcstring::TRIM(a);
    if (!p.empty()) params.emplace_back(p);
  }
  for (const std::string& p : params) {
    if (AsksForUsage(p)) {
      c.usage = true;
      return c;
    }
  }

  Options& o = c.options;
  // Warnings with the place of the parameter they are about.
  std::vector<std::pair<std::size_t, std::string>> warnings;
  std::vector<std::size_t> nodelists;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (p == "-" || p[0] != '-') {
      nodelists.push_back(i);
      continue;
    }
    if (p.size() >= 2 && p[1] == '-') {
      const std::size_t eq = p.find('=');
      const std::string name = p.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const LongOption* opt = FindLongOption(name);
      if (opt == nullptr) {
        warnings.emplace_back(i, " warning - unknown switch '" + p + "' ignored");
        continue;
      }
      const std::string shown = "--" + std::string(opt->name);
      std::string value;
      if (eq != std::string::npos) {
        value = p.substr(eq + 1);
        if (opt->takes == Takes::kOptionalValue && value.empty()) {
          // "--json=" names no file: that is no way to ask for standard output.
          c.error = " error - switch '" + shown + "=' names no file";
          continue;
        }
        if (opt->takes == Takes::kNothing) {
          warnings.emplace_back(i, " warning - switch '" + shown + "' takes no value, '" + p + "' ignored");
          continue;
        }
      } else if (opt->takes == Takes::kValue || opt->takes == Takes::kFileName) {
        if (i + 1 < params.size() && CanBeValue(params[i + 1])) {
          value = params[++i];
        }
      }
      if (opt->takes == Takes::kFileName && value.empty()) {
        c.error = " error - switch '" + shown + (eq != std::string::npos ? "=" : "") + "' names no file";
        continue;
      }
      if (opt->takes == Takes::kValue && value.empty()) {
        warnings.emplace_back(i, " warning - switch '" + shown + "' without a value ignored");
        continue;
      }
      opt->apply(c, value);
      continue;
    }
    const std::string u = pcstring::UPSTR(p);
    if (u == "-A") {
      o.CHECKASCII = true;
    } else if (u == "-P") {
      o.CHECKPHONE = true;
    } else if (u == "-H") {
      o.NEEDALLDUPE = true;
    } else if (u == "-K") {
      o.KEEPCOUNT = true;
    } else if (u == "-S") {
      o.CASESENSITIVE = true;
    } else if (u[1] == 'C') {
      if (p.size() > 2) {
        o.CFGNAME = p.substr(2);
      } else if (i + 1 < params.size() && params[i + 1][0] != '-') {
        o.CFGNAME = params[++i];
      } else {
        warnings.emplace_back(i, " warning - switch '" + p + "' without a file name ignored");
      }
    } else {
      warnings.emplace_back(i, " warning - unknown switch '" + p + "' ignored");
    }
  }
  if (!nodelists.empty()) {
    o.NDLNAME = params[nodelists.back()];
    nodelists.pop_back();
    for (const std::size_t i : nodelists) {
      warnings.emplace_back(i, " warning - nodelist '" + params[i] + "' ignored: only the last one given is checked");
    }
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& w : warnings) c.warnings.push_back(std::move(w.second));
  return c;
}

}  // namespace nvet
