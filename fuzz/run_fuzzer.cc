// Fuzz target: one whole run through RunNvet, in process, once with the
// hashed tables and once with plain scans, which must agree byte for byte.
//
// Input layout:
//   byte 0       switches: bit 0 -a, bit 1 -p, bit 2 -h, bit 3 -k, bit 4 -s;
//                bit 5 puts the nodelist name first, bit 6 writes the switches
//                in upper case, bit 7 adds an empty and a blank parameter
//   bytes 1..    configuration file, the separator "<<NODELIST>>", nodelist
//                file; without the separator all of it is the nodelist and a
//                small built-in configuration is used.
// The run gets both files by name (-c<config> and the nodelist path), a
// StringSink for each channel and the scripted clock of the tests (7 March
// 1995 09:05:03.00, stopwatch 5.27 s).
//
// Checked on every run:
//   - the exit status is 0 or 1;
//   - status 0: the report begins with the run header and the settings of the
//     chosen switches, and ends with an empty line, the elapsed-time line
//     " === Elapsed Time 00:00:05.3 " + 50 '-' and an empty line; the console
//     ends with " elapsed time     | 00:00:05.3";
//   - status 1 (the nodelist always exists, so only a bad configuration line
//     can stop the run): the report is empty and the console ends with
//     " error in <config> line <n>";
//   - the same run with --fts ends the same way and, at status 0, holds the
//     FTS Counts section;
//   - with --json=- --fts, hashed tables and plain scans give the same JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "nvet/io/channels.h"
#include "nvet/driver/driver.h"
#include "timer/timer.h"

namespace {

using nvet_fuzz::Expect;
using nvet_fuzz::Show;

constexpr std::string_view kSeparator = "<<NODELIST>>";

constexpr std::string_view kDefaultConfig =
    "; built-in configuration of the run fuzzer\r\n"
    "VALID CM\r\nVALID XA\r\nVALID XB\r\nVALID V32B\r\nVALID V34\r\nVALID V42B\r\n"
    "VALID H16\r\nVALID ZYX\r\nVALID V90C\r\nVALID V90S\r\nVALID IBN\r\nVALID INA:*\r\n"
    "VALID IBN:*\r\nVALID #0?\r\nVALID !0?\r\nVALID T??\r\nVALID ZEC\r\nVALID REC\r\n"
    "VALID NEC\r\nVALID NC\r\nVALID ISDN\r\n"
    "SUGGEST V32BIS V32B\r\nSUGGEST V42BIS -> V42B\r\nSUGGEST hst H16\r\n"
    "EXCLUSIVE V90S V90C\r\nEXCLUSIVE ZYX H16\r\nEXCLUSIVE XA XB\r\n"
    "SPEED 300\r\nSPEED 2400\r\nSPEED 9600\r\nSPEED 14400\r\nSPEED 28800\r\nSPEED 33600\r\n";

const std::string kElapsedTail = "\r\n === Elapsed Time 00:00:05.3 " + std::string(50, '-') + "\r\n\r\n";
constexpr std::string_view kConsoleTail = " elapsed time     | 00:00:05.3\r\n";

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Tail(std::string_view s, std::size_t n = 200) {
  return Show(s.size() > n ? s.substr(s.size() - n) : s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned sw = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view config = kDefaultConfig;
  std::string_view nodelist = rest;
  if (const std::size_t at = rest.find(kSeparator); at != std::string_view::npos) {
    config = rest.substr(0, at);
    nodelist = rest.substr(at + kSeparator.size());
  }
  static nvet_fuzz::MemFile cfg_file("nvet-fuzz-cfg");
  static nvet_fuzz::MemFile ndl_file("nvet-fuzz-ndl");
  cfg_file.Set(config);
  ndl_file.Set(nodelist);

  const bool upper = (sw & 0x40) != 0;
  const char* const letters = upper ? "APHKS" : "aphks";
  std::vector<std::string> args;
  if (sw & 0x20) args.push_back(ndl_file.path());
  for (int bit = 0; bit < 5; ++bit) {
    if (sw & (1u << bit)) args.push_back(std::string("-") + letters[bit]);
  }
  if (sw & 0x80) {
    args.emplace_back("");
    args.emplace_back("  ");
  }
  args.push_back(std::string(upper ? "-C" : "-c") + cfg_file.path());
  if (!(sw & 0x20)) args.push_back(ndl_file.path());

  nvet::StringSink report, console;
  timer::ClockReading start{1995, 3, 7, 9, 5, 3, 0};
  timer::ClockReading stop = start;
  stop.second = 8;
  stop.hundredths = 27;
  timer::ScriptedClock clock({start, start, stop});
  nvet::RunIo io{report, console, clock, -1};
  const int status = nvet::RunNvet(args, io);

  // The same run with plain scans over the tables gives the same bytes.
  nvet::StringSink plain_report, plain_console;
  timer::ScriptedClock plain_clock({start, start, stop});
  nvet::RunIo plain_io{plain_report, plain_console, plain_clock, -1, /*straightforward=*/true};
  const int plain_status = nvet::RunNvet(args, plain_io);
  Expect(plain_status == status && plain_report.text == report.text && plain_console.text == console.text,
         "hashed tables and plain scans give the same run",
         "status " + std::to_string(status) + " vs " + std::to_string(plain_status) + "\nreport tail: " +
             Tail(report.text) + "\nplain tail:  " + Tail(plain_report.text));

  // The findings as JSON Lines, with the standards' rules too: the hashed
  // tables and remembered fields again give the bytes of the plain scans
  // (JSON holds texts the text report cuts or leaves out).
  {
    std::vector<std::string> json_args = args;
    json_args.insert(json_args.begin(), {"--json=-", "--fts"});
    nvet::StringSink json_report, json_console, plain_json, plain_json_console;
    timer::ScriptedClock json_clock({start, start, stop}), plain_json_clock({start, start, stop});
    nvet::RunIo json_io{json_report, json_console, json_clock, -1};
    nvet::RunIo plain_json_io{plain_json, plain_json_console, plain_json_clock, -1, /*straightforward=*/true};
    const int json_status = nvet::RunNvet(json_args, json_io);
    const int plain_json_status = nvet::RunNvet(json_args, plain_json_io);
    Expect(json_status == plain_json_status && json_report.text == plain_json.text,
           "hashed tables and plain scans give the same JSON Lines",
           "status " + std::to_string(json_status) + " vs " + std::to_string(plain_json_status) +
               "\njson tail:  " + Tail(json_report.text) + "\nplain tail: " + Tail(plain_json.text));
  }

  // With the standards' rules: every line whole to the entry and file checks.
  {
    std::vector<std::string> fts_args = args;
    fts_args.insert(fts_args.begin(), "--fts");
    nvet::StringSink fts_report, fts_console;
    timer::ScriptedClock fts_clock({start, start, stop});
    nvet::RunIo fts_io{fts_report, fts_console, fts_clock, -1};
    const int fts_status = nvet::RunNvet(fts_args, fts_io);
    Expect(fts_status == status, "--fts ends with the same status", "status " + std::to_string(fts_status));
    if (fts_status == 0) {
      Expect(fts_report.text.find("\r\n === FTS Counts ") != std::string::npos &&
                 EndsWith(fts_report.text, kElapsedTail),
             "an --fts run holds its counts and ends with the elapsed time", "report tail: " + Tail(fts_report.text));
    }
  }

  Expect(status == 0 || status == 1, "exit status is 0 or 1", "status " + std::to_string(status));
  if (status == 0) {
    const auto onoff = [sw](int bit) { return (sw & (1u << bit)) ? "on" : "off"; };
    const std::string head = std::string("\r\n nvet v2.7 Mar 7, 1995 9:05.03 - FidoNet nodelist checker\r\n\r\n") +
                             " using nodelist   : " + ndl_file.path() + "\r\n" +
                             " using config     : " + cfg_file.path() + "\r\n" +
                             " ascii check      : " + onoff(0) + "\r\n" +
                             " phone check      : " + onoff(1) + "\r\n" +
                             " full host check  : " + onoff(2) + "\r\n" +
                             " count report     : " + onoff(3) + "\r\n" +
                             " case sensitivity : " + onoff(4) + "\r\n";
    Expect(report.text.compare(0, head.size(), head) == 0, "report header",
           "expected: " + Show(head) + "\nactual:   " + Show(report.text.substr(0, head.size())));
    Expect(EndsWith(report.text, kElapsedTail), "report ends with the elapsed-time line and an empty line",
           "report tail: " + Tail(report.text));
    Expect(EndsWith(console.text, kConsoleTail), "console ends with the elapsed time",
           "console tail: " + Tail(console.text));
  } else if (!report.text.empty()) {
    // A nodelist that cannot be read (an ARC or ARJ file, no member to
    // choose, an archive found damaged, at once or while it is read): its
    // failure line ends the report and the console.
    const std::string failure = " nvet v2.7 error - nodelist '" + ndl_file.path() + "' ";
    const std::size_t before = report.text.size() >= 2 ? report.text.rfind("\r\n", report.text.size() - 3) : 0;
    const std::string last = report.text.substr(before == std::string::npos ? 0 : before + 2);
    Expect(last.starts_with(failure) && EndsWith(last, "\r\n"),
           "a stopped run's report is empty or ends with the nodelist's failure line", "report: " + Tail(report.text));
    Expect(EndsWith(console.text, last), "the nodelist's failure line ends the console too",
           "console tail: " + Tail(console.text));
  } else {
    const std::string prefix = " error in " + cfg_file.path() + " line ";
    const std::size_t at = console.text.rfind(prefix);
    bool ok = at != std::string::npos && EndsWith(console.text, "\r\n");
    if (ok) {
      const std::string_view num =
          std::string_view(console.text).substr(at + prefix.size(), console.text.size() - 2 - at - prefix.size());
      ok = !num.empty() && num.find_first_not_of("0123456789") == std::string_view::npos && num[0] != '0';
    }
    Expect(ok, "a stopped run ends the console with the bad-line message", "console tail: " + Tail(console.text));
  }
  return 0;
}
