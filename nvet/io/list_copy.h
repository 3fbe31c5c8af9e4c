// A copy of the list a run checks, byte for byte as it was read, for a node
// to keep. It is written under a temporary name in the folder of its place
// and takes its name only when the run ends well, so that a failed run never
// leaves a half-written list there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "nvet/io/byte_source.h"

namespace nvet {

class ListCopy {
 public:
  // Creates the temporary file beside `path`; nullptr with *error set to the
  // system's reason when it cannot.
  static std::unique_ptr<ListCopy> Create(const std::string& path, std::string* error);
  // Removes the temporary file unless Commit has given it its name.
  ~ListCopy();
  ListCopy(const ListCopy&) = delete;
  ListCopy& operator=(const ListCopy&) = delete;

  const std::string& path() const { return path_; }
  // Throws InputError ("cannot write 'path': reason") when writing fails.
  void Write(const char* data, std::size_t n);
  // Flushes the copy to the disk and renames it to its path; false with
  // *error set when that fails (the temporary file is removed then).
  bool Commit(std::string* error);

  // A source that hands on the bytes of `inner` and writes each into this
  // copy, which must outlive it.
  std::unique_ptr<ByteSource> Tee(std::unique_ptr<ByteSource> inner);

 private:
  ListCopy(std::string path, std::string temp, int fd)
      : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
  void Discard();

  std::string path_;
  std::string temp_;
  int fd_;
  bool committed_ = false;
};

}  // namespace nvet
