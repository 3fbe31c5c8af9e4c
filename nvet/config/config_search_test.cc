/*
 * Compares the ordered list of paths that ConfigPlaces returns with the list a row expects, for
 * several pairs of environment values.
 */
#include "nvet/config/config_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nvet {
namespace {

TEST(ConfigPlacesTest, OrderAndTheEnvironment) {
  using Places = std::vector<std::string>;
  const struct {
    // An empty xdg falls back to home plus /.config; when both are empty the per-user place drops
    // out, leaving three paths instead of four.
    const char* xdg;
    const char* home;
    Places want;
  } cases[] = {
      {"/x", "/h", {"nvet.cfg", "/x/nvet/nvet.cfg", "/etc/nvet/nvet.cfg", "/usr/share/nvet/nvet.cfg"}},
      {"", "/h", {"nvet.cfg", "/h/.config/nvet/nvet.cfg", "/etc/nvet/nvet.cfg", "/usr/share/nvet/nvet.cfg"}},
      {"/x/", "/h/", {"nvet.cfg", "/x/nvet/nvet.cfg", "/etc/nvet/nvet.cfg", "/usr/share/nvet/nvet.cfg"}},
      {"", "", {"nvet.cfg", "/etc/nvet/nvet.cfg", "/usr/share/nvet/nvet.cfg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg) + " " + c.home);
    EXPECT_EQ(ConfigPlaces(c.xdg, c.home, kEtcConfigDir, "/usr/share/nvet"), c.want);
  }
}

}  // namespace
}  // namespace nvet
