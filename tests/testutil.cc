/*
 * Runs the program in two ways: by a direct call of RunNvet on string sinks and a scripted clock,
 * or as a child process through the shell with its output sent to files and read back. Both ways
 * end in a RunResult, so a test can check them alike. The remaining helpers find fixtures and cut
 * or build the texts that tests compare.
 */
#include "tests/testutil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "nvet/driver/driver.h"

namespace nvet::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "nvet-test-XXXXXX").string();
  // mkdtemp writes the final name over the six X's of its argument, so path_ can only be set
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error_code a failed removal is not thrown; an exception leaving a destructor would end
  // the test program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string p = path_ + "/" + name;
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return p;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult RunInProcess(const std::vector<std::string>& args, bool straightforward, std::uint64_t hash_seed,
                       std::optional<bool> fts_thread, int stdin_fd) {
  StringSink report, console;
  timer::ClockReading start{1995, 3, 7, 9, 5, 3, 0};
  timer::ClockReading stop = start;
  stop.second = 8;
  stop.hundredths = 27;
  // The start is handed out twice, so the stop time comes with the third reading, and with each
  // later one.
  timer::ScriptedClock clock({start, start, stop});
  RunIo io{report, console, clock, -1, straightforward};
  if (hash_seed != 0) io.hash_seed = hash_seed;
  io.fts_thread = fts_thread;
  io.stdin_fd = stdin_fd;
  RunResult r;
  r.status = RunNvet(args, io);
  r.report = std::move(report.text);
  r.console = std::move(console.text);
  return r;
}

namespace {
// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}
}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::string& stdout_target,
                     const std::string& stdin_source) {
  TempDir out;
  std::string cmd = "cd " + Quote(dir) + " && " + Quote(program);
  for (const std::string& a : args) cmd += " " + Quote(a);
  const std::string report_path = out.path() + "/report";
  // A given target stays unquoted for the shell to interpret; the report file is then never made
  // and r.report is empty.
  cmd += " >" + (stdout_target.empty() ? Quote(report_path) : stdout_target);
  cmd += " 2>" + Quote(out.path() + "/console");
  cmd += " <" + Quote(stdin_source.empty() ? std::string("/dev/null") : stdin_source);
  const int rc = std::system(cmd.c_str());
  RunResult r;
  // Without a normal exit there is no exit code to take, hence -1.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.report = ReadFile(report_path);
  r.console = ReadFile(out.path() + "/console");
  return r;
}

std::string NvetBinary() { return NVET_BINARY; }
std::string FixedClockBinary() { return NVET_FIXED_CLOCK_BINARY; }
std::string SourceDir() { return NVET_SOURCE_DIR; }

std::vector<std::string> FixtureNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(SourceDir() + "/" + folder)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FixtureArgs(const std::string& dir) {
  std::vector<std::string> args;
  std::ifstream in(dir + "/args", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    args.push_back(line);
  }
  return args;
}

std::string RealNodelists() {
  const char* dir = std::getenv("NVET_REAL_NODELISTS");
  // The path is made absolute because RunProgram changes directory before it starts the program.
  return dir != nullptr && fs::is_directory(dir) ? fs::absolute(dir).string() : std::string();
}

std::string FlagReportOf(const std::string& report) {
  const std::size_t from = report.find("\r\n === Flag Report");
  if (from == std::string::npos) return "";
  const std::size_t to = report.find("\r\n shortest ", from);
  // The 2 skips the CR LF in front of the header: from 100 and to 500 give 398 bytes from 102.
  return report.substr(from + 2, to == std::string::npos ? std::string::npos : to - from - 2);
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace nvet::testing
