/*
 * Writes the page to a temporary file, runs a Python script on it through a shell pipe, and
 * answers an empty string only when the script exits with 0.
 */
#include "tests/html_check.h"

#include <cstdio>
#include <string>

#include "tests/testutil.h"

namespace nvet::testing {

bool Html5CheckerAvailable() { return std::string(NVET_HTML5_PYTHON).size() > 0; }

std::string Html5Problems(const std::string& page) {
  TempDir dir;
  const std::string path = dir.Write("page.html", page);
  // Standard error joins the pipe, so a Python traceback ends up in the answer too.
  const std::string cmd = std::string("'") + NVET_HTML5_PYTHON + "' '" + SourceDir() +
                          "/tests/html/check_html5.py' '" + path + "' 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return "cannot run the HTML5 checker";
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  // A failure without output still needs a text, or it would read as a valid page.
  if (status != 0 && out.empty()) out = "the HTML5 checker failed";
  return status == 0 ? std::string() : out;
}

}  // namespace nvet::testing
