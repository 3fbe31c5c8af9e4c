/*
 * Writes a byte-for-byte copy of a source while something else reads that source. Create opens a
 * temporary file, Tee wraps the source so that each Read also passes its bytes to Write, and
 * Commit syncs, closes and renames the file, in that order. Until the rename has worked,
 * destroying the ListCopy removes the temporary file.
 */
#include "nvet/io/list_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "nvet/io/input_file.h"

namespace nvet {
namespace {

class TeeSource : public ByteSource {
 public:
  TeeSource(std::unique_ptr<ByteSource> inner, ListCopy& copy) : inner_(std::move(inner)), copy_(copy) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = inner_->Read(buf, n);
    // At the end of the input got is 0 and nothing is written. A failed write throws out of this
    // Read, so it reaches whoever reads the source.
    copy_.Write(buf, got);
    return got;
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  ListCopy& copy_;
};

}  // namespace

std::unique_ptr<ListCopy> ListCopy::Create(const std::string& path, std::string* error) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // For "lists/x.ndl" this is "lists/.x.ndl.XXXXXX"; mkstemp replaces the X's in place, so temp
  // then holds the real name. Staying in the same folder lets the later rename replace the target
  // in one step.
  std::string temp = folder + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // mkstemp makes the file private; the list gets the modes a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return std::unique_ptr<ListCopy>(new ListCopy(path, std::move(temp), fd));
}

ListCopy::~ListCopy() {
  if (!committed_) Discard();
}

void ListCopy::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

void ListCopy::Write(const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw InputError{"cannot write '" + path_ + "': " + std::strerror(errno)};
    }
    // write may take fewer bytes than asked, so the loop goes on with the remainder.
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool ListCopy::Commit(std::string* error) {
  const bool synced = ::fsync(fd_) == 0;
  // Saved now because close may overwrite errno before the message is built.
  const int sync_error = errno;
  const bool closed = ::close(fd_) == 0;
  // Keeps Discard from closing the descriptor a second time.
  fd_ = -1;
  if (!synced || !closed) {
    *error = std::strerror(synced ? errno : sync_error);
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = std::strerror(errno);
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

std::unique_ptr<ByteSource> ListCopy::Tee(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<TeeSource>(std::move(inner), *this);
}

}  // namespace nvet
