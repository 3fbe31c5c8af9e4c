// A list that keeps its elements' room when it is emptied, for the lists
// filled afresh for every line: emptying it is a single store (no element is
// destroyed, no room is given back), and it allocates only when it grows past
// the longest it has been.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace nvet {

template <class T>
class ReusedList {
  static_assert(std::is_trivially_destructible_v<T>, "emptying the list destroys no element");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Empties the list; its room stays.
  void clear() { size_ = 0; }

  T* begin() { return room_.data(); }
  T* end() { return room_.data() + size_; }
  const T* begin() const { return room_.data(); }
  const T* end() const { return room_.data() + size_; }
  T& operator[](std::size_t i) { return room_[i]; }
  const T& operator[](std::size_t i) const { return room_[i]; }
  T& front() { return room_[0]; }
  const T& front() const { return room_[0]; }

  // `v` is taken by value: it may be an element of this list, which growing
  // moves.
  void push_back(T v) {
    if (size_ == room_.size()) [[unlikely]] Grow();
    room_[size_++] = v;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    T v(std::forward<Args>(args)...);
    if (size_ == room_.size()) [[unlikely]] Grow();
    return room_[size_++] = v;
  }
  // Takes out the element at `at`; the ones behind it move up. Returns where
  // the next one now stands.
  T* erase(T* at) {
    std::move(at + 1, end(), at);
    --size_;
    return at;
  }

 private:
  [[gnu::noinline]] void Grow() { room_.resize(room_.empty() ? 8 : 2 * room_.size()); }

  std::vector<T> room_;  // every element made; the first size_ are the list
  std::size_t size_ = 0;
};

}  // namespace nvet
