#include "nvet/io/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvet {

bool EXISTFILE(const std::string& name) {
  const OpenedFile f = OpenForReading(name);
  if (f.fd >= 0) ::close(f.fd);
  return f.failure == OpenedFile::Failure::kNone;
}

bool FileIsThere(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

OpenedFile OpenForReading(const std::string& name) {
  OpenedFile f;
  if (name.empty()) {
    f.failure = OpenedFile::Failure::kNotFound;
    return f;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    f.failure = err == ENOENT ? OpenedFile::Failure::kNotFound : OpenedFile::Failure::kUnreadable;
    f.reason = std::strerror(err);
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    f.failure = OpenedFile::Failure::kUnreadable;
    f.reason = std::strerror(errno);
    ::close(fd);
    return f;
  }
  if (S_ISDIR(st.st_mode)) {
    f.failure = OpenedFile::Failure::kDirectory;
    ::close(fd);
    return f;
  }
  f.fd = fd;
  return f;
}

}  // namespace nvet
