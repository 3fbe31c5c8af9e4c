/*
 * Splits one byte source between two readers that share use-counted chunks. A main-side read pulls
 * a chunk through ReadChunk, which queues that same chunk for both sides; each side copies from
 * its current chunk without the lock and gives up its use after the last byte. mutex_ guards the
 * second side's queue, the use counts and the free list, and changed_ wakes whichever side waits
 * on them. chunks_ owns the memory, so the queues and free_ hold plain pointers.
 */
#include "nvet/io/source_fork.h"

#include <algorithm>
#include <cstring>

namespace nvet {

class SourceFork::Main : public ByteSource {
 public:
  explicit Main(std::shared_ptr<SourceFork> fork) : fork_(std::move(fork)) {}
  // A main side that goes away reads no more: the second side's bytes end.
  ~Main() override { fork_->EndSecond(); }
  std::size_t Read(char* buf, std::size_t n) override { return fork_->MainRead(buf, n); }

 private:
  std::shared_ptr<SourceFork> fork_;
};

class SourceFork::Second : public ByteSource {
 public:
  explicit Second(std::shared_ptr<SourceFork> fork) : fork_(std::move(fork)) {}
  std::size_t Read(char* buf, std::size_t n) override { return fork_->SecondRead(buf, n); }

 private:
  std::shared_ptr<SourceFork> fork_;
};

// A chunk size of 0 becomes 1, since a source read of 0 bytes would look like the end. The limit
// is raised to ahead + 1 because the first main read fetches that many chunks: with ahead 2 and
// max_waiting 1 it becomes 3, and that read need not wait for the second side.
SourceFork::SourceFork(std::unique_ptr<ByteSource> source, std::size_t chunk, std::size_t ahead,
                       std::size_t max_waiting)
    : source_(std::move(source)), chunk_size_(std::max<std::size_t>(chunk, 1)), ahead_(ahead),
      max_waiting_(std::max(max_waiting, ahead + 1)) {}

SourceFork::~SourceFork() = default;

// shared_from_this needs a fork that a shared_ptr already owns.
std::unique_ptr<ByteSource> SourceFork::MainSide() { return std::make_unique<Main>(shared_from_this()); }

std::unique_ptr<ByteSource> SourceFork::SecondSide() { return std::make_unique<Second>(shared_from_this()); }

void SourceFork::EndSecond() {
  second_ended_ = true;
  const std::lock_guard<std::mutex> lock(mutex_);
  no_more_for_second_ = true;
  changed_.notify_all();
}

void SourceFork::StopSecond() {
  const std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  no_more_for_second_ = true;
  // Chunks the main side has finished go to free_ here; the others stay until it is done with
  // them.
  for (Chunk* c : second_queue_) Release(c);
  second_queue_.clear();
  second_bytes_ = 0;
  changed_.notify_all();
}

void SourceFork::Release(Chunk* c) {
  if (--c->users == 0) free_.push_back(c);
}

std::size_t SourceFork::CopyOut(Chunk*& chunk, std::size_t& pos, char* buf, std::size_t n) {
  const std::size_t take = std::min(n, chunk->size - pos);
  std::memcpy(buf, chunk->bytes.get() + pos, take);
  pos += take;
  if (pos == chunk->size) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Release(chunk);
    chunk = nullptr;
  }
  return take;
}

bool SourceFork::ReadChunk(bool ahead) {
  if (source_ended_) return false;
  Chunk* c = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The limit counts bytes, not chunks, so many short reads do not block the main side early.
    // Once nothing more is queued for the second side, the limit no longer applies.
    changed_.wait(lock, [this] { return no_more_for_second_ || second_bytes_ < max_waiting_ * chunk_size_; });
    if (free_.empty()) {
      chunks_.push_back(std::make_unique<Chunk>());
      chunks_.back()->bytes.reset(new char[chunk_size_]);
      c = chunks_.back().get();
    } else {
      c = free_.back();
      free_.pop_back();
    }
  }
  // Read without the lock, so the second side can take queued chunks while the source blocks; c is
  // in no queue yet.
  try {
    c->size = source_->Read(c->bytes.get(), chunk_size_);
  } catch (...) {
    source_ended_ = true;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(c);
      no_more_for_second_ = true;
      changed_.notify_all();
    }
    // A read ahead fails where the main side gets to it, after the bytes
    // read before it.
    if (!ahead) throw;
    failure_ = std::current_exception();
    return false;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (c->size == 0) {
    source_ended_ = true;
    free_.push_back(c);
    no_more_for_second_ = true;
    changed_.notify_all();
    return false;
  }
  c->users = 1;
  if (!no_more_for_second_) {
    ++c->users;
    second_queue_.push_back(c);
    second_bytes_ += c->size;
    changed_.notify_all();
  }
  main_queue_.push_back(c);
  return true;
}

std::size_t SourceFork::MainRead(char* buf, std::size_t n) {
  if (main_chunk_ == nullptr) {
    if (main_queue_.empty()) {
      // Looked at only once main_queue_ is empty, so earlier bytes come first. It is cleared
      // before the throw: the next read finds source_ended_ set and returns 0.
      if (failure_) {
        const std::exception_ptr failure = failure_;
        failure_ = nullptr;
        std::rethrow_exception(failure);
      }
      if (!ReadChunk(false)) return 0;
    }
    // Taken off the queue before reading ahead, so ahead_ counts chunks beyond the current one.
    main_chunk_ = main_queue_.front();
    main_queue_.pop_front();
    main_pos_ = 0;
    // The second side gets the next chunks now, before the main side needs
    // them.
    while (main_queue_.size() < ahead_ && !second_ended_ && ReadChunk(true)) {
    }
  }
  return CopyOut(main_chunk_, main_pos_, buf, n);
}

std::size_t SourceFork::SecondRead(char* buf, std::size_t n) {
  if (second_chunk_ == nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !second_queue_.empty() || no_more_for_second_; });
    if (stopped_ || second_queue_.empty()) return 0;
    second_chunk_ = second_queue_.front();
    second_queue_.pop_front();
    second_bytes_ -= second_chunk_->size;
    second_pos_ = 0;
    changed_.notify_all();  // room for the main side
  }
  return CopyOut(second_chunk_, second_pos_, buf, n);
}

}  // namespace nvet
