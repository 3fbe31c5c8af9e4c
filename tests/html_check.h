// A strict HTML5 parse of a page, for the tests of the HTML report.
#pragma once

#include <string>

namespace nvet::testing {

// True when a Python with html5lib was found when the build was configured.
bool Html5CheckerAvailable();

// Parses `page` with html5lib in strict mode; answers its complaint, empty
// when the page is valid HTML5 and plain ASCII.
std::string Html5Problems(const std::string& page);

// The message a test skips with when the checker is missing.
inline constexpr const char* kNoHtml5Checker =
    "no python3 with html5lib (Debian package python3-html5lib): strict HTML5 parse not run";

}  // namespace nvet::testing
