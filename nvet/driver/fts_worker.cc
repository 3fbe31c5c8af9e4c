#include "nvet/driver/fts_worker.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>

#include "nvet/report/text_report.h"

namespace nvet {
namespace {

// Lines done between two hand-overs while the thread has bytes to go on with.
constexpr Count kLinesPerBatch = 1024;
// At most this many batches wait for the main thread.
constexpr std::size_t kMaxReady = 8;
// Rounds of the main thread's spin before it sleeps (some microseconds).
constexpr int kSpins = 2000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// Room for a batch's usual lot, so that a batch taken again is seldom grown.
FtsWorker::Batch::Batch() {
  entries.reserve(kLinesPerBatch / 2);
  items.reserve(kLinesPerBatch / 2);
  text.Reserve(std::size_t{48} << 10);
}

bool FtsThreadPays() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) >= 2;
  return std::thread::hardware_concurrency() >= 2;
}

FtsWorker::FtsWorker(std::unique_ptr<ByteSource> source, std::shared_ptr<SourceFork> fork, bool lf_ends_lines,
                     std::string_view file_name, const HashKey& key, bool rows)
    : source_(std::move(source)), fork_(std::move(fork)), run_(file_name, key, /*whole=*/false) {
  // Every batch there may be, at once: the thread allocates none while it
  // runs.
  for (std::size_t i = 0; i < kMaxReady + 2; ++i) batches_.push_back(std::make_unique<Batch>());
  filling_ = batches_[0].get();
  for (std::size_t i = 1; i < batches_.size(); ++i) free_.push_back(batches_[i].get());
  thread_ = std::thread([this, lf_ends_lines, rows] { Work(lf_ends_lines, rows); });
}

FtsWorker::~FtsWorker() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_relaxed);
  if (fork_) fork_->StopSecond();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    room_.notify_all();  // a thread waiting for room stops
  }
  thread_.join();
}

void FtsWorker::Work(bool lf_ends_lines, bool rows) {
  // Ctrl-C and SIGTERM are the main thread's to handle.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  pthread_setname_np(pthread_self(), "nvet fts");

  Count lines = 0;  // read and checked
  // The first batches are short: the main thread waits for the first one.
  Count batch_lines = 16;
  std::exception_ptr error;
  try {
    LineReader in(std::move(source_));
    in.SkipByteOrderMark();
    if (lf_ends_lines) in.SetLineEnds(LineReader::LineEnds::kAny);
    in.KeepWholeLines();
    in.SetBeforeRefill([this] { run_.BufferEnds(); });
    // What is done goes over before the thread may wait for bytes.
    in.SetBeforeRead([this, &lines] {
      if (lines > published_) Publish(lines, false);
    });
    FindingList none;  // the checks keep their findings compact
    while (!stop_.load(std::memory_order_relaxed) && !in.AtEnd()) {
      run_.BeforeLine(in, lines);
      in.ReadLine();
      ++lines;
      run_.Line(in, lines, none);
      if (run_.HasEntryFindings()) {
        const FtsEntryFindings f = run_.EntryFindings(lines);
        Batch& b = *filling_;
        Entry e{f.line, b.text.size(), 0, 0, 0, 0, 0};
        if (rows) {
          TextReport::AppendFtsRows(b.text, f);
          e.address_size = b.text.size() - e.address_at;
        } else {
          e.address_size = f.address.size();
          b.text.append(f.address);
          e.sysop_at = b.text.size();
          e.sysop_size = f.sysop.size();
          b.text.append(f.sysop);
          e.first = b.items.size();
          e.count = f.items.size();
          for (const FtsFinding& item : f.items) {
            b.items.push_back(Item{item.kind, b.text.size(), item.text().size()});
            b.text.append(item.text());
          }
        }
        b.entries.push_back(e);
      }
      if (lines - published_ >= batch_lines) {
        Publish(lines, false);
        batch_lines = std::min(2 * batch_lines, kLinesPerBatch);
      }
    }
    last_end_ = in.last_end();
    // The checks take the last lines from the reader's buffer, which goes
    // with the reader.
    run_.BufferEnds();
  } catch (...) {
    error = std::current_exception();
  }
  // No more bytes are wanted: the main side never waits for this thread.
  if (fork_) fork_->StopSecond();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  Publish(lines, true);
}

void FtsWorker::Publish(Count upto, bool last) {
  filling_->upto = upto;
  filling_->last = last;
  published_ = upto;
  Batch* next = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread that reads on its own may run far ahead: it waits while many
    // batches wait for the main thread, until only a few do (never with its
    // last one, which the main thread may take only after Join).
    if (!last && ready_.size() - ready_from_ >= kMaxReady) {
      thread_waits_ = true;
      room_.wait(lock, [this] {
        return ready_.size() - ready_from_ <= kMaxReady / 2 || main_done_ || stop_.load(std::memory_order_relaxed);
      });
      thread_waits_ = false;
    }
    ready_.push_back(filling_);
    handed_.store(handed_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    if (!last && free_.empty()) {
      batches_.push_back(std::make_unique<Batch>());
      next = batches_.back().get();
    } else if (!last) {
      next = free_.back();
      free_.pop_back();
    }
    if (main_waits_) handed_over_.notify_one();
  }
  filling_ = next;
  if (next != nullptr) {
    next->entries.clear();
    next->items.clear();
    next->text.clear();
  }
}

void FtsWorker::TakeBatch() {
  // The thread is mostly about to hand the next batch over: a short spin
  // spares the sleep and the wake-up.
  for (int i = 0; i < kSpins && handed_.load(std::memory_order_acquire) == taken_count_; ++i) Pause();
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ != nullptr) free_.push_back(taken_);
  taken_ = nullptr;
  if (ready_from_ == ready_.size()) {
    main_waits_ = true;
    handed_over_.wait(lock, [this] { return ready_from_ < ready_.size(); });
    main_waits_ = false;
  }
  taken_ = ready_[ready_from_++];
  ++taken_count_;
  if (thread_waits_ && ready_.size() - ready_from_ <= kMaxReady / 2) room_.notify_one();
  if (ready_from_ == ready_.size()) {
    ready_.clear();
    ready_from_ = 0;
  }
  next_entry_ = 0;
}

const FtsWorker::Entry* FtsWorker::FindAfter(Count number) {
  while (taken_ == nullptr || number > taken_->upto) {
    if (taken_ != nullptr && taken_->last) {
      // The thread ended before the line: it failed.
      if (error_) std::rethrow_exception(error_);
      return nullptr;
    }
    TakeBatch();
    taken_upto_ = taken_->upto;
    NextLine();
  }
  if (number != next_line_) return nullptr;
  const Entry* e = &taken_->entries[next_entry_++];
  NextLine();
  return e;
}

FtsEntryFindings FtsWorker::Findings(const Entry& e) {
  const std::string_view text(taken_->text.data(), taken_->text.size());
  if (shown_.size() < e.count) shown_.resize(e.count);
  for (std::size_t i = 0; i < e.count; ++i) {
    const Item& item = taken_->items[e.first + i];
    FtsFinding& f = shown_[i];
    f.kind = item.kind;
    f.kept = text.substr(item.at, item.size);
    f.is_kept = true;
  }
  return FtsEntryFindings{e.line, text.substr(e.address_at, e.address_size), text.substr(e.sysop_at, e.sysop_size),
                          std::span<const FtsFinding>(shown_.data(), e.count)};
}

void FtsWorker::Join() {
  if (joined_) return;
  joined_ = true;
  if (fork_) fork_->EndSecond();
  {
    // The main thread takes no more batches: a thread waiting for room goes
    // on (it has nothing the main thread still asks for).
    const std::lock_guard<std::mutex> lock(mutex_);
    main_done_ = true;
    room_.notify_all();
  }
  thread_.join();
  if (error_) std::rethrow_exception(error_);
}

}  // namespace nvet
