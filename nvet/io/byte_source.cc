/*
 * Supplies bytes from a file descriptor, piecemeal or gathered up front. What ReadAhead took can
 * be handed to FdSource as `first`, which replays it before reading on, so even a pipe loses
 * nothing. Both retry interrupted reads and throw IoError on other failures.
 */
#include "nvet/io/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "nvet/io/channels.h"

namespace nvet {
namespace {

[[noreturn]] void ReadFailed(const std::string& what, int err) {
  throw IoError{" error - cannot read " + what + ": " + std::strerror(err)};
}

}  // namespace

OpenFd::~OpenFd() {
  if (fd_ >= 0) ::close(fd_);
}

FdSource::FdSource(std::shared_ptr<const OpenFd> fd, std::string what, std::string first)
    : fd_(std::move(fd)), what_(std::move(what)), first_(std::move(first)) {}

std::size_t FdSource::Read(char* buf, std::size_t n) {
  if (first_pos_ < first_.size()) {
    const std::size_t take = std::min(n, first_.size() - first_pos_);
    std::memcpy(buf, first_.data() + first_pos_, take);
    first_pos_ += take;
    // The swap gives the memory back, which clear() need not do.
    if (first_pos_ == first_.size()) std::string().swap(first_);
    return take;
  }
  for (;;) {
    const ssize_t got = ::read(fd_->get(), buf, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ReadFailed(what_, errno);
  }
}

std::string ReadAhead(int fd, std::size_t want, const std::string& what) {
  std::string head(want, '\0');
  std::size_t have = 0;
  while (have < want) {
    const ssize_t got = ::read(fd, head.data() + have, want - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      ReadFailed(what, errno);
    }
    // A short read is not the end, as pipes give what they have; only 0 is.
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  head.resize(have);
  return head;
}

}  // namespace nvet
