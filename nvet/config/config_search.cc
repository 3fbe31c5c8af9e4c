/*
 * Joins candidate paths in order of preference from the arguments alone; whether a file exists is
 * not looked at here.
 */
#include "nvet/config/config_search.h"

namespace nvet {

namespace {
std::string In(std::string_view dir, std::string_view name) {
  std::string p(dir);
  // "/etc/nvet" and "/etc/nvet/" both give "/etc/nvet/nvet.cfg". An empty `dir` would turn into
  // the root "/", so ConfigPlaces tests for empty before each call.
  if (!p.ends_with('/')) p += '/';
  return p.append(name);
}
}  // namespace

std::vector<std::string> ConfigPlaces(std::string_view xdg_config_home, std::string_view home,
                                      std::string_view etc_dir, std::string_view installed_dir) {
  std::vector<std::string> places = {"nvet.cfg"};
  if (!xdg_config_home.empty()) {
    places.push_back(In(xdg_config_home, "nvet/nvet.cfg"));
  } else if (!home.empty()) {
    places.push_back(In(home, ".config/nvet/nvet.cfg"));
  }
  if (!etc_dir.empty()) places.push_back(In(etc_dir, "nvet.cfg"));
  if (!installed_dir.empty()) places.push_back(In(installed_dir, "nvet.cfg"));
  return places;
}

}  // namespace nvet
