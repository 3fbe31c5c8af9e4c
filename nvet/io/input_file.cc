#include "nvet/io/input_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "nvet/io/channels.h"
#include "nvet/io/files.h"

namespace nvet {
namespace {

// What is read ahead to tell the content, and the blocks handed to libarchive.
constexpr std::size_t kHead = std::size_t{1} << 16;
constexpr std::size_t kBlock = std::size_t{1} << 16;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True when `name` ends in a dot and three digits.
bool HasDigitExtension(std::string_view name) {
  const std::size_t n = name.size();
  return n >= 4 && name[n - 4] == '.' && IsDigit(name[n - 3]) && IsDigit(name[n - 2]) &&
         IsDigit(name[n - 1]);
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// A reader for every compression and archive format libarchive has built in.
// Left out: mtree (its entries name files on this machine to be read), xar
// (it would bring in an XML library), the filters that run outside programs
// (lrzip, lzop, grzip), and uuencode, whose test reads through the first
// 64 KiB of every plain list line by line (0.3 ms, a tenth of a run on a
// weekly list).
ArchivePtr NewReader() {
  archive* a = archive_read_new();
  if (a == nullptr) throw std::bad_alloc();
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_compress(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_empty(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_raw(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_zip(a);
  return ArchivePtr(a);
}

std::string Reason(archive* a) {
  const char* s = archive_error_string(a);
  return s != nullptr && *s != '\0' ? std::string(s) : std::string("not a complete archive");
}

// True for a one-stream compressed file: libarchive's raw format under at
// least one decompression filter.
bool IsOneStream(archive* a) {
  return archive_format(a) == ARCHIVE_FORMAT_RAW && archive_filter_count(a) > 1;
}

// Feeds libarchive: the bytes read ahead first (a pipe cannot give them
// again), then the descriptor; a file that can seek is fed from its start
// with the seek and skip callbacks, so that a ZIP is read through its
// central directory and skipped members cost nothing.
class Feed {
 public:
  Feed(std::shared_ptr<const OpenFd> fd, bool seekable, std::string head)
      : fd_(std::move(fd)), seekable_(seekable), head_(std::move(head)), buf_(new char[kBlock]) {}

  // Opens `a` on this feed; false with libarchive's error set.
  bool OpenOn(archive* a) {
    if (seekable_) {
      if (::lseek(fd_->get(), 0, SEEK_SET) != 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return false;
      }
      archive_read_set_seek_callback(a, &Feed::SeekCb);
    }
    archive_read_set_read_callback(a, &Feed::ReadCb);
    archive_read_set_skip_callback(a, &Feed::SkipCb);
    archive_read_set_callback_data(a, this);
    return archive_read_open1(a) == ARCHIVE_OK;
  }

 private:
  static la_ssize_t ReadCb(archive* a, void* self, const void** out) {
    Feed& f = *static_cast<Feed*>(self);
    if (f.head_pos_ < f.head_.size()) {
      *out = f.head_.data() + f.head_pos_;
      const std::size_t n = f.head_.size() - f.head_pos_;
      f.head_pos_ = f.head_.size();
      return static_cast<la_ssize_t>(n);
    }
    for (;;) {
      const ssize_t n = ::read(f.fd_->get(), f.buf_.get(), kBlock);
      if (n >= 0) {
        *out = f.buf_.get();
        return n;
      }
      if (errno != EINTR) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
      }
    }
  }
  static la_int64_t SeekCb(archive*, void* self, la_int64_t offset, int whence) {
    const off_t at = ::lseek(static_cast<Feed*>(self)->fd_->get(), offset, whence);
    return at < 0 ? ARCHIVE_FATAL : at;
  }
  static la_int64_t SkipCb(archive*, void* self, la_int64_t request) {
    Feed& f = *static_cast<Feed*>(self);
    if (!f.seekable_ || f.head_pos_ < f.head_.size()) return 0;  // libarchive reads instead
    // Never past the end: libarchive then reads, finds the file cut short and
    // says so.
    struct stat st {};
    const off_t at = ::lseek(f.fd_->get(), 0, SEEK_CUR);
    if (at < 0 || ::fstat(f.fd_->get(), &st) != 0 || st.st_size <= at) return 0;
    const la_int64_t skip = std::min<la_int64_t>(request, st.st_size - at);
    return ::lseek(f.fd_->get(), skip, SEEK_CUR) < 0 ? 0 : skip;
  }

  std::shared_ptr<const OpenFd> fd_;
  bool seekable_;
  std::string head_;
  std::size_t head_pos_ = 0;
  std::unique_ptr<char[]> buf_;
};

// The data of one archive member, a block at a time.
class MemberSource : public ByteSource {
 public:
  MemberSource(std::unique_ptr<Feed> feed, ArchivePtr a, std::string what)
      : feed_(std::move(feed)), a_(std::move(a)), what_(std::move(what)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    if (done_) return 0;
    const la_ssize_t got = archive_read_data(a_.get(), buf, n);
    if (got < 0) throw InputError{what_ + " cannot be read: " + Reason(a_.get())};
    if (got == 0) done_ = true;
    return static_cast<std::size_t>(got);
  }

 private:
  std::unique_ptr<Feed> feed_;
  ArchivePtr a_;  // freed before the feed it reads
  std::string what_;
  bool done_ = false;
};

// True when libarchive takes `head` for plain data: no filter, no format but
// its raw one. The look is on the bytes read ahead alone, so that a pipe
// loses nothing.
bool LooksPlain(const std::string& head) {
  if (head.empty()) return true;
  ArchivePtr a = NewReader();
  if (archive_read_open_memory(a.get(), head.data(), head.size()) != ARCHIVE_OK) return false;
  archive_entry* entry = nullptr;
  return archive_read_next_header(a.get(), &entry) == ARCHIVE_OK &&
         archive_format(a.get()) == ARCHIVE_FORMAT_RAW && archive_filter_count(a.get()) == 1;
}

std::string QuotedList(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string s;
  for (const std::string& n : names) {
    if (!s.empty()) s += ", ";
    s += '\'';
    s += n;
    s += '\'';
  }
  return s;
}

}  // namespace

std::optional<std::size_t> ChooseMember(std::string_view archive_name,
                                        const std::vector<std::string>& members) {
  if (members.size() == 1) return 0;
  const std::string_view archive = LastComponent(archive_name);
  const std::size_t dot = archive.find_last_of('.');
  if (dot != std::string_view::npos && archive.size() >= 2 && IsDigit(archive[archive.size() - 1]) &&
      IsDigit(archive[archive.size() - 2])) {
    const std::string_view base = archive.substr(0, dot);
    const std::string_view last_two = archive.substr(archive.size() - 2);
    std::optional<std::size_t> found;
    bool twice = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::string_view m = LastComponent(members[i]);
      if (m.size() == base.size() + 4 && HasDigitExtension(m) && SameText(m.substr(0, base.size()), base) &&
          m.substr(m.size() - 2) == last_two) {
        twice = found.has_value();
        found = i;
      }
    }
    if (found && !twice) return found;
  }
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!HasDigitExtension(LastComponent(members[i]))) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::string StreamMemberName(std::string_view file_name, std::string_view stored) {
  if (!stored.empty()) return std::string(stored);
  const std::string_view name = LastComponent(file_name);
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".lzma", ".lz", ".zst", ".lz4", ".z"}) {
    if (name.size() > suffix.size() && SameText(name.substr(name.size() - suffix.size()), suffix)) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  return std::string(name);
}

std::string UnreadableArchiveWords(std::string_view head) {
  const auto byte = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  const std::string tail = ", which nvet cannot read: unpack it first (Debian's ";
  if (head.size() >= 3 && byte(0) == 0x1A && byte(1) >= 1 && byte(1) <= 11 &&
      head.substr(2, 13).find('\0') != std::string_view::npos) {
    return "is an ARC archive" + tail + "nomarch package does)";
  }
  if (head.size() >= 2 && byte(0) == 0x60 && byte(1) == 0xEA) {
    return "is an ARJ archive" + tail + "arj package does)";
  }
  return {};
}

InputFile::~InputFile() = default;

std::string InputFile::ShownName() const {
  return member_.empty() ? path_ : path_ + " (" + member_ + ")";
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, std::string kind,
                                           std::string* error) {
  const OpenedFile opened = OpenForReading(path);
  switch (opened.failure) {
    case OpenedFile::Failure::kNone:
      return FromFd(opened.fd, path, std::move(kind), error);
    case OpenedFile::Failure::kDirectory:
      *error = "is a directory";
      return nullptr;
    case OpenedFile::Failure::kUnreadable:
      *error = "cannot be read: " + opened.reason;
      return nullptr;
    case OpenedFile::Failure::kNotFound:
      break;
  }
  *error = "not found";
  return nullptr;
}

std::unique_ptr<InputFile> InputFile::FromFd(int fd, const std::string& path, std::string kind,
                                             std::string* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = std::string("cannot be read: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<InputFile> f(new InputFile());
  f->path_ = path;
  f->kind_ = std::move(kind);
  f->fd_ = std::make_shared<OpenFd>(fd);
  f->seekable_ = S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
  f->head_ = ReadAhead(fd, kHead, f->kind_ + " '" + path + "'");
  if (std::string words = UnreadableArchiveWords(f->head_); !words.empty()) {
    *error = std::move(words);
    return nullptr;
  }
  if (LooksPlain(f->head_)) return f;
  f->archive_ = true;

  // Look into the archive: its one stream, or the member to read. A pipe is
  // looked at in the bytes read ahead alone, which it cannot give again.
  static constexpr const char* kPipe =
      "is an archive, and its member can only be chosen in a file that can be read twice: "
      "give the file's name, or unpack it first";
  Feed feed(f->fd_, true, std::string());
  ArchivePtr a = NewReader();
  const bool opened = f->seekable_ ? feed.OpenOn(a.get())
                                   : archive_read_open_memory(a.get(), f->head_.data(),
                                                              f->head_.size()) == ARCHIVE_OK;
  if (!opened) {
    *error = f->seekable_ ? "cannot be read: " + Reason(a.get()) : kPipe;
    return nullptr;
  }
  std::vector<std::string> members;
  std::vector<long long> places;
  for (long long place = 0;; ++place) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      *error = f->seekable_ ? "cannot be read: " + Reason(a.get()) : kPipe;
      return nullptr;
    }
    const char* name = archive_entry_pathname(entry);
    if (IsOneStream(a.get())) {
      // gzip stores the original name; libarchive calls a nameless stream "data".
      const std::string_view stored = name != nullptr && std::strcmp(name, "data") != 0 ? name : "";
      f->member_ = StreamMemberName(path, stored);
      break;
    }
    if (!f->seekable_) {
      *error = kPipe;
      return nullptr;
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    members.emplace_back(name != nullptr ? name : "");
    places.push_back(place);
  }
  if (f->member_.empty()) {
    const std::optional<std::size_t> chosen = ChooseMember(path, members);
    if (!chosen) {
      *error = "holds no single nodelist; its members: " + QuotedList(members);
      return nullptr;
    }
    f->member_ = members[*chosen];
    f->member_index_ = places[*chosen];
    if (f->member_.empty()) f->member_ = "?";
  }
  return f;
}

std::unique_ptr<ByteSource> InputFile::Read(std::string* error) {
  const bool again = read_once_;
  read_once_ = true;
  if (again && !seekable_) {
    *error = "cannot be read twice (it is not a file)";
    return nullptr;
  }
  if (!archive_) {
    if (again && ::lseek(fd_->get(), 0, SEEK_SET) != 0) {
      *error = std::string("cannot be read: ") + std::strerror(errno);
      return nullptr;
    }
    std::string first;
    if (!again) first.swap(head_);
    return std::make_unique<FdSource>(fd_, kind_ + " '" + path_ + "'", std::move(first));
  }
  auto feed = std::make_unique<Feed>(fd_, seekable_, seekable_ ? std::string() : std::move(head_));
  ArchivePtr a = NewReader();
  if (!feed->OpenOn(a.get())) {
    *error = "cannot be read: " + Reason(a.get());
    return nullptr;
  }
  for (long long place = 0;; ++place) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      *error = "cannot be read: " + Reason(a.get());
      return nullptr;
    }
    if (member_index_ < 0 || place == member_index_) break;
  }
  return std::make_unique<MemberSource>(std::move(feed), std::move(a), kind_ + " '" + ShownName() + "'");
}

}  // namespace nvet
