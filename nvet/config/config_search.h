// Where the configuration is looked for when -c names none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nvet {

// The places, in the order they are tried: "nvet.cfg" (the current
// directory), then $XDG_CONFIG_HOME/nvet/nvet.cfg when `xdg_config_home` is
// not empty, else $HOME/.config/nvet/nvet.cfg when `home` is not empty, then
// `etc_dir`/nvet.cfg and `installed_dir`/nvet.cfg (the copy installed with the
// program). Empty directories are left out.
std::vector<std::string> ConfigPlaces(std::string_view xdg_config_home, std::string_view home,
                                      std::string_view etc_dir, std::string_view installed_dir);

// The folder of the system-wide configuration.
inline constexpr std::string_view kEtcConfigDir = "/etc/nvet";

}  // namespace nvet
