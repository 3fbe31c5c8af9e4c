// One source read by two readers on two threads, each of them getting every
// byte in order: the main side (read on the thread that owns the source)
// and a second side, read on another thread. The bytes are read once, in
// chunks, by the main side only; the second side may get each chunk some
// chunks ahead of the main side (see `ahead`), so that the second reader
// works on the bytes before the main reader takes them.
//
//   auto fork = std::make_shared<SourceFork>(std::move(source));
//   LineReader main_reader(fork->MainSide());      // this thread
//   LineReader second_reader(fork->SecondSide());  // the other thread
//   ...
//   fork->EndSecond();  // the second side needs no more bytes
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "nvet/io/byte_source.h"

namespace nvet {

class SourceFork : public std::enable_shared_from_this<SourceFork> {
 public:
  // `chunk`: the size of each read of `source`; `ahead`: the chunks read
  // before the main side needs them (each read of the source may wait for
  // its bytes: give 0 for a pipe, so that the main side never waits for
  // bytes it does not need yet); `max_waiting`: the bytes of at most this
  // many full chunks wait for the second side (the main side waits while the
  // second one is that far behind), so that the memory stays bounded. A
  // read ahead that fails fails the main side's read that gets to it.
  explicit SourceFork(std::unique_ptr<ByteSource> source, std::size_t chunk = std::size_t{1} << 16,
                      std::size_t ahead = 0, std::size_t max_waiting = 8);
  ~SourceFork();
  SourceFork(const SourceFork&) = delete;
  SourceFork& operator=(const SourceFork&) = delete;

  // The two sides, each to be taken once; each keeps the fork alive. The
  // main side's Read is to be called from one thread only, and so is the
  // second side's. The main side throws what the source throws; the second
  // side never throws: a failed read ends its bytes where the failure came.
  std::unique_ptr<ByteSource> MainSide();
  std::unique_ptr<ByteSource> SecondSide();

  // From the main side's thread: the second side gets no bytes beyond those
  // read so far (its reads end once it has them); the main side reads on.
  void EndSecond();
  // From any thread: the second side's reads end at once (what waits for it
  // is dropped).
  void StopSecond();

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    int users = 0;  // the sides that have yet to read it
  };
  class Main;
  class Second;

  // Main side: reads the next chunk of the source and hands it to both
  // sides; false at the end of the source. A failed read throws, or with
  // `ahead` is kept for the main side's read that gets to it (false).
  bool ReadChunk(bool ahead);
  std::size_t MainRead(char* buf, std::size_t n);
  std::size_t SecondRead(char* buf, std::size_t n);
  // Hands `c` back once both sides are done with it (under the lock).
  void Release(Chunk* c);
  // Copies up to `n` bytes of `chunk` from `pos` on into `buf`, for one
  // side; releases the chunk once that side has read it whole (and sets it
  // null).
  std::size_t CopyOut(Chunk*& chunk, std::size_t& pos, char* buf, std::size_t n);

  std::unique_ptr<ByteSource> source_;
  const std::size_t chunk_size_;
  const std::size_t ahead_;
  const std::size_t max_waiting_;
  // Main side only.
  std::deque<Chunk*> main_queue_;  // read ahead, not yet taken by the main side
  Chunk* main_chunk_ = nullptr;    // the chunk the main side is taking bytes from
  std::size_t main_pos_ = 0;
  bool source_ended_ = false;
  std::exception_ptr failure_;     // of a read ahead, not yet thrown
  bool second_ended_ = false;      // EndSecond was called (main side's view)
  // Second side only.
  Chunk* second_chunk_ = nullptr;
  std::size_t second_pos_ = 0;
  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk*> second_queue_;
  std::size_t second_bytes_ = 0;  // in second_queue_
  bool no_more_for_second_ = false;  // the second side's bytes end behind second_queue_
  bool stopped_ = false;
  std::vector<std::unique_ptr<Chunk>> chunks_;  // every chunk made
  std::vector<Chunk*> free_;
};

}  // namespace nvet
