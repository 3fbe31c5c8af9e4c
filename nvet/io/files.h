// Files named on the command line or in the configuration.
#pragma once

#include <string>

namespace nvet {

// True when `name` is not empty and names a file that can be opened for
// reading (a directory is not such a file).
bool EXISTFILE(const std::string& name);

// True when `name` is not empty and names something that is not a directory.
// Nothing is opened: a pipe keeps its data for the one who reads it.
bool FileIsThere(const std::string& name);

// A file opened for reading, or why it could not be.
struct OpenedFile {
  enum class Failure { kNone, kNotFound, kDirectory, kUnreadable };
  int fd = -1;  // the open file (the caller closes it) when failure is kNone
  Failure failure = Failure::kNone;
  std::string reason;  // the system's reason, for kUnreadable
};

// Opens `name` for reading. An empty name and a name that does not exist are
// kNotFound; a directory is kDirectory (and left closed).
OpenedFile OpenForReading(const std::string& name);

}  // namespace nvet
