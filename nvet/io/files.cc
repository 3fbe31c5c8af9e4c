/*
 * Tests, opens and writes files by name. Failures come back as values with the system's reason
 * kept as text, not as exceptions. An opened descriptor passes to the caller, while WrittenFile
 * keeps its own until Close or destruction.
 */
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
  // Also true for a file this process may not read, where EXISTFILE is false.
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
    // Taken before the close, which may change errno.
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

WrittenFile::~WrittenFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool WrittenFile::Create(const std::string& name) {
  fd_ = name.empty() ? -1 : ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) reason_ = std::strerror(name.empty() ? ENOENT : errno);
  return fd_ >= 0;
}

bool WrittenFile::Write(const char* data, std::size_t n) {
  if (fd_ < 0) {
    // Gives the shared failure path below a reason when no file is open.
    errno = EBADF;
  } else if (FdSink(fd_).Write(data, n)) {
    return true;
  }
  reason_ = std::strerror(errno);
  return false;
}

bool WrittenFile::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  // Forgotten even when the close fails: Linux has released the number by then, and a second close
  // from the destructor could hit another file that got it since.
  fd_ = -1;
  // For the same reason an interrupted close counts as done and is not retried.
  if (rc != 0 && errno != EINTR) {
    reason_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace nvet
