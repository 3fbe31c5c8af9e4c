// Files named on the command line or in the configuration.
#pragma once

#include <string>

namespace nvet {

// True when `name` is not empty and names a file that can be opened for
// reading (a directory is not such a file).
bool EXISTFILE(const std::string& name);

}  // namespace nvet
