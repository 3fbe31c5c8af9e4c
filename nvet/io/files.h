// Files named on the command line or in the configuration.
#pragma once

#include <cstddef>
#include <string>

#include "nvet/io/channels.h"

namespace nvet {

// True when `name` is not empty and names a file that can be opened for
// reading (a directory is not such a file).
bool EXISTFILE(const std::string& name);

// True when `name` is not empty and names something that is not a directory.
// Nothing is opened: a pipe keeps its data for the one who reads it.
bool FileIsThere(const std::string& name);

// True when `a` and `b` both name a file that is there and it is the same
// file (the same device and inode, whatever the names: links, "./x", ...).
bool SameFile(const std::string& a, const std::string& b);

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

// A file created, or emptied when it exists, for writing (mode 0666 less the
// umask); it is closed with the object.
class WrittenFile : public ByteSink {
 public:
  WrittenFile() = default;
  ~WrittenFile() override;
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  // False, with the system's reason in reason(), when `name` cannot be
  // created or emptied.
  bool Create(const std::string& name);
  bool Write(const char* data, std::size_t n) override;
  // Closes the file; false, with the reason, when that fails (a write
  // the system had deferred can fail only now).
  bool Close();
  const std::string& reason() const { return reason_; }

 private:
  int fd_ = -1;
  std::string reason_;
};

}  // namespace nvet
