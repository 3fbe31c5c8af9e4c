// The findings of the standards' checks (--fts) for one entry or for the
// file: a kind and a detail text each. The list is reused from entry to
// entry: clearing keeps the room and the detail buffers, so filling it
// allocates nothing once it has grown to the most findings one entry had.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nvet/core/finding.h"

namespace nvet {

struct FtsFinding {
  Kind kind = Kind::kCrcMismatch;
  std::string detail;  // the flag or field as written, or a short text
  Count line = 0;      // for findings about the file: the line concerned, 0 for none
};

class FtsList {
 public:
  void Clear() { size_ = 0; }
  // A new finding of `kind`; its detail is returned empty, to be filled.
  std::string& Add(Kind kind, Count line = 0) {
    if (size_ == items_.size()) items_.emplace_back();
    FtsFinding& f = items_[size_++];
    f.kind = kind;
    f.detail.clear();
    f.line = line;
    return f.detail;
  }
  void Add(Kind kind, std::string_view detail) { Add(kind).assign(detail); }
  std::span<const FtsFinding> all() const { return {items_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const FtsFinding& operator[](std::size_t i) const { return items_[i]; }

 private:
  std::vector<FtsFinding> items_;
  std::size_t size_ = 0;
};

}  // namespace nvet
