// Where a line reader gets its bytes from: a file, an archive member, a list
// rebuilt from a nodediff.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace nvet {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes (n > 0) into `buf` and answers how many; 0 only at
  // the end. Throws IoError when reading fails.
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
};

// An open file descriptor, closed with the last of its holders.
class OpenFd {
 public:
  explicit OpenFd(int fd) : fd_(fd) {}
  ~OpenFd();
  OpenFd(const OpenFd&) = delete;
  OpenFd& operator=(const OpenFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads a file descriptor from where it stands; `what` names the file in
// error messages, e.g. "nodelist 'x.ndl'". The bytes of `first` come before
// those of the descriptor (what was read ahead to look at the file).
class FdSource : public ByteSource {
 public:
  FdSource(std::shared_ptr<const OpenFd> fd, std::string what, std::string first = {});
  // Takes ownership of `fd`.
  FdSource(int fd, std::string what) : FdSource(std::make_shared<OpenFd>(fd), std::move(what)) {}
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  std::shared_ptr<const OpenFd> fd_;
  std::string what_;
  std::string first_;
  std::size_t first_pos_ = 0;
};

// Reads `fd` until `want` bytes are gathered or the end comes; answers them.
// Throws IoError (naming `what`) when reading fails. The descriptor stays open.
std::string ReadAhead(int fd, std::size_t want, const std::string& what);

}  // namespace nvet
