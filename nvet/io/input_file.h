// A nodelist or nodediff as it is distributed: a plain text file, or a file
// packed in an archive or compressed, told by its content (never its name)
// and read in place through libarchive, a block at a time.
//
// A plain file is handed on as it is, byte for byte. A gzip, bzip2, xz, ...
// file holds one stream, which is the text. An archive of several files (ZIP,
// LHA, RAR, 7-Zip, tar, ...) holds the text in one member, chosen by
// ChooseMember. ARC and ARJ files, which libarchive does not read, are told
// by their signatures and refused with a word on how to unpack them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/io/byte_source.h"

namespace nvet {

// The failure of reading an archive member or a rebuilt list part way. `text`
// follows the program's error prefix, e.g. "nodelist 'x.zip (x.362)' cannot
// be read: ZIP bad CRC".
struct InputError {
  std::string text;
};

class InputFile {
 public:
  // Opens `path` and looks at its content. `kind` names the file in
  // messages ("nodelist", "nodediff"). On failure answers nullptr and sets
  // *error to the words that follow the quoted file name in the failure
  // line: "not found", "is a directory", "is an ARJ archive, ...",
  // "cannot be read: <reason>".
  static std::unique_ptr<InputFile> Open(const std::string& path, std::string kind,
                                         std::string* error);
  // The same for a file opened already (standard input), whose descriptor
  // it takes.
  static std::unique_ptr<InputFile> FromFd(int fd, const std::string& path, std::string kind,
                                           std::string* error);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }
  // The member read from an archive or compressed file; empty for a plain file.
  const std::string& member() const { return member_; }
  bool plain() const { return member_.empty(); }
  // The path, and the member in parentheses after it when there is one:
  // "NODELIST.Z62 (NODELIST.362)".
  std::string ShownName() const;

  // A reader of the text from its first byte. The first call reads on from
  // what was read to look at the file; a later one starts the file again,
  // which needs a file that can be read twice (not a pipe): otherwise nullptr
  // and *error is set like Open's. The reader throws InputError when an
  // archive turns out damaged, IoError when the system fails a read.
  std::unique_ptr<ByteSource> Read(std::string* error);
  // Whether the file is a regular one (its reads never wait for bytes to
  // come), read from its start.
  bool regular() const { return seekable_; }

 private:
  InputFile() = default;

  std::string path_;
  std::string kind_;
  std::string member_;
  std::shared_ptr<const OpenFd> fd_;
  bool seekable_ = false;
  bool read_once_ = false;
  std::string head_;  // the first bytes, until the first Read takes them
  // For an archive of several files: the place of the member among the
  // entries; -1 for a plain file or a single stream.
  long long member_index_ = -1;
  bool archive_ = false;
};

// The member that holds the nodelist among `members` (the names of an
// archive's file entries, folders left out) of the archive named
// `archive_name`: the only one; else the one whose name (its last path
// component) is the archive's base name with a 3-digit extension that ends in
// the archive name's last two characters (NODELIST.Z62: NODELIST.362,
// NODELIST.062, ...); else the only one with a 3-digit extension. Names are
// compared without regard to case. Nothing when none of these picks one.
std::optional<std::size_t> ChooseMember(std::string_view archive_name,
                                        const std::vector<std::string>& members);

// The name of the text in a one-stream compressed file named `file_name`
// (the last path component is used): `stored` when the file stores a name,
// else the file name without its compression suffix (.gz, .bz2, .xz, ...).
std::string StreamMemberName(std::string_view file_name, std::string_view stored);

// ARC and ARJ, told by their first bytes: an ARC file starts with 0x1A, a
// method byte 1 to 11 and a NUL-ended name within the next 13 bytes; an ARJ
// file starts with 0x60 0xEA. Answers the message words, empty for neither.
std::string UnreadableArchiveWords(std::string_view head);

}  // namespace nvet
