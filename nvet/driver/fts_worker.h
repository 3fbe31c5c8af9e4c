// The standards' checks (--fts) on a thread of their own, beside the classic
// checks of the main thread. The thread reads the same bytes as the main
// reader (the second side of a SourceFork) with a line reader of its own,
// set up like the main one, and runs FtsRun over every line. The entries'
// findings come back in the order of the lines, as the main thread asks for
// them; the findings are the same as those of FtsRun run on the main
// thread, line for line.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nvet/check/fts_run.h"
#include "nvet/core/finding.h"
#include "nvet/core/fts_list.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/core/types.h"
#include "nvet/io/byte_source.h"
#include "nvet/io/channels.h"
#include "nvet/io/linereader.h"
#include "nvet/io/source_fork.h"

namespace nvet {

// Whether the standards' checks had better run on a thread of their own:
// when the process may run on two processors or more.
bool FtsThreadPays();

class FtsWorker {
 public:
  // Starts the thread on `source`, the bytes the main reader reads: the
  // second side of `fork` (whose main side the main reader reads), or with
  // no fork (null) a source of those bytes of its own, which must end where
  // the main reader's do. `lf_ends_lines`: the main
  // reader takes a lone LF as a line end too. `file_name` and `key` as for
  // FtsRun; `key` must outlive the worker. `rows`: the thread makes the text
  // report's rows of the findings (see Rows) instead of handing the findings
  // over (see Line).
  FtsWorker(std::unique_ptr<ByteSource> source, std::shared_ptr<SourceFork> fork, bool lf_ends_lines,
            std::string_view file_name, const HashKey& key, bool rows);
  // Stops the thread, if it still runs, and waits for it.
  ~FtsWorker();
  FtsWorker(const FtsWorker&) = delete;
  FtsWorker& operator=(const FtsWorker&) = delete;

  // The standards' findings of line `number`, the lines asked for one after
  // another from 1 on (no items when the line had none); valid until the
  // next call. Waits until the thread is past the line. Throws what the
  // thread threw.
  FtsEntryFindings Line(Count number) {
    const Entry* e = Find(number);
    if (e == nullptr) return {};
    return Findings(*e);
  }
  // With `rows`: the same for the rows the text report writes of those
  // findings (see TextReport::AppendFtsRows); empty when there are none.
  std::string_view Rows(Count number) {
    const Entry* e = Find(number);
    if (e == nullptr) return {};
    return std::string_view(taken_->text.data() + e->address_at, e->address_size);
  }

  // The first line from `after` on (after > the lines asked for so far)
  // that may have findings: up to it, Rows and Line answer nothing without
  // asking the thread, so the lines before it need not be asked for.
  Count NextAsked(Count after) const {
    return std::min(next_line_, std::max(taken_upto_ + 1, after));
  }

  // Once the main reader has read its last line: the thread gets no more
  // bytes and is waited for. Throws what the thread threw.
  void Join();
  // After Join: the checks, for their findings about the file (see
  // FtsRun::Finish) and their counts, and how the last line ended.
  FtsRun& run() { return run_; }
  LineReader::LineEnd last_end() const { return last_end_; }

 private:
  // The findings of a run of lines, handed from the thread to the main
  // one: their texts in `text`, as places there.
  struct Entry {
    Count line;
    // The address and the sysop; with `rows`, the rows (as the address).
    std::size_t address_at, address_size, sysop_at, sysop_size;
    std::size_t first, count;  // of items
  };
  struct Item {
    Kind kind;
    std::size_t at, size;  // the detail
  };
  // (A cache line of its own, or lines of their own: the thread fills one
  // batch while the main thread reads another, and batches side by side
  // would share a line, which then goes back and forth between the two.)
  struct alignas(64) Batch {
    Batch();
    Count upto = 0;  // every line up to this one is done
    bool last = false;  // the thread's last batch
    std::vector<Entry> entries;
    std::vector<Item> items;
    OutBuffer text;
  };
  // The findings of `e` of the batch taken.
  FtsEntryFindings Findings(const Entry& e);

  void Work(bool lf_ends_lines, bool rows);
  // The thread: hands the batch filled so far over, the lines up to
  // `upto` being done.
  void Publish(Count upto, bool last);
  // The main thread: the batch after the one taken last (waits for it).
  void TakeBatch();
  // The entry of line `number`, null when it has none.
  const Entry* Find(Count number) {
    // Most lines have no findings and are in the batch taken last.
    if (number < next_line_ && number <= taken_upto_) [[likely]] return nullptr;
    return FindAfter(number);
  }
  // Find, when `number` is the next entry's line or lies beyond the batch.
  const Entry* FindAfter(Count number);
  // Sets next_line_ to the line of the next entry of the batch taken.
  void NextLine() {
    next_line_ = next_entry_ < taken_->entries.size() ? taken_->entries[next_entry_].line : kNoLine;
  }

  std::unique_ptr<ByteSource> source_;
  std::shared_ptr<SourceFork> fork_;  // may be null
  FtsRun run_;
  LineReader::LineEnd last_end_ = LineReader::LineEnd::kNone;
  // The thread's, the main thread's and the shared fields each start a cache
  // line of their own: the main thread reads its fields for every line, and
  // a line it shares with what the thread writes would go back and forth.
  // The thread's.
  alignas(64) Batch* filling_ = nullptr;
  Count published_ = 0;
  // The main thread's.
  static constexpr Count kNoLine = INT64_MAX;
  alignas(64) Batch* taken_ = nullptr;
  std::uint64_t taken_count_ = 0;  // batches taken
  Count taken_upto_ = 0;  // of taken_, 0 when none is taken
  std::size_t next_entry_ = 0;
  std::vector<FtsFinding> shown_;  // the items handed out last
  Count next_line_ = kNoLine;  // the line of taken_'s next entry
  bool joined_ = false;
  // Shared, under mutex_.
  alignas(64) std::mutex mutex_;
  std::condition_variable handed_over_;  // the main thread waits for a batch
  std::condition_variable room_;         // the thread waits for room
  bool main_waits_ = false;
  bool thread_waits_ = false;
  bool main_done_ = false;  // Join was called: no batch is taken any more
  // Batches handed over (also read without the lock, for the spin).
  alignas(64) std::atomic<std::uint64_t> handed_{0};
  std::vector<Batch*> ready_;  // in order, oldest first
  std::size_t ready_from_ = 0;
  std::vector<Batch*> free_;
  std::vector<std::unique_ptr<Batch>> batches_;
  std::exception_ptr error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace nvet
