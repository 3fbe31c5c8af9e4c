#include "nvet/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvet {

bool EXISTFILE(const std::string& name) {
  if (name.empty()) return false;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

}  // namespace nvet
