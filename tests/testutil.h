// Helpers for tests that run whole runs: temporary files, in-process runs
// with a fixed clock, and runs of the built programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nvet::testing {

// A fresh directory that is removed again with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Writes `bytes` into the file `name` of the directory; answers its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

struct RunResult {
  int status = -1;
  std::string report;   // standard output
  std::string console;  // standard error
};

// A whole run inside this process; the clock starts on 7 March 1995 at
// 09:05:03.00 and the stopwatch stops 5.27 seconds later.
// `hash_seed`, when not 0, is the seed of the run's keyed hash.
// `fts_thread`: whether --fts runs its checks on a thread of their own (by
// default as the program decides); `stdin_fd`: where "-" is read from.
RunResult RunInProcess(const std::vector<std::string>& args, bool straightforward = false,
                       std::uint64_t hash_seed = 0, std::optional<bool> fts_thread = std::nullopt,
                       int stdin_fd = 0);

// Runs a program with `args` in `dir`, standard output and error captured.
// `stdout_target`, when not empty, is a shell redirection target for standard
// output instead (e.g. "/dev/full"); `stdin_source`, when not empty, is the
// file standard input is read from (else /dev/null).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::string& stdout_target = "",
                     const std::string& stdin_source = "");

// The built programs.
std::string NvetBinary();
std::string FixedClockBinary();
std::string SourceDir();
// The directory of public real nodelists named by NVET_REAL_NODELISTS; empty
// when the variable is not set or names no directory.
std::string RealNodelists();

// The fixtures of a folder of the source tree (e.g. "tests/golden"): the
// names of its subfolders, sorted.
std::vector<std::string> FixtureNames(const std::string& folder);
// A fixture's command line: the lines of its file "args", CR LF or LF ended.
std::vector<std::string> FixtureArgs(const std::string& dir);

// The Flag Report of a report: from its header to the line in front of the
// line-length summary; empty when there is none.
std::string FlagReportOf(const std::string& report);

// Joins lines with CR LF, each line ended.
std::string Crlf(const std::vector<std::string>& lines);

}  // namespace nvet::testing
