#include "nvet/driver/heap_pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NVET_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NVET_HEAP_SANITIZED 1
#endif
#endif

namespace nvet {

#if defined(__GLIBC__) && !defined(NVET_HEAP_SANITIZED)

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// The heap is grown by this much at once; at least three huge pages of it
// are aligned.
constexpr std::size_t kAhead = std::size_t{8} << 20;
// Blocks up to this size come from the heap (the library's default starts
// at 128 KiB): the larger tables of a run on a weekly list are a megabyte.
// Larger blocks stay mappings of their own, given back when freed, so that
// a table grown by doubling on a huge list leaves no large holes resident
// in the heap.
constexpr int kMapThreshold = 2 << 20;
// The heap is not trimmed below this much free space at its top.
constexpr int kTrimThreshold = 64 << 20;
// The library's defaults, put back when the heap cannot be prepared.
constexpr int kDefaultMapThreshold = 128 << 10;
constexpr int kDefaultTrimThreshold = 128 << 10;

// Frees `block` (may be null) and puts the library's defaults back.
void ResetHeap(void* block) {
  std::free(block);
  mallopt(M_MMAP_THRESHOLD, kDefaultMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
}

}  // namespace

HeapPages PrepareHeap() {
  HeapPages done;
  // A block of kAhead bytes must come from the heap's top, so that the heap
  // grows by it.
  if (mallopt(M_TRIM_THRESHOLD, kTrimThreshold) != 1 || mallopt(M_MMAP_THRESHOLD, 2 * kAhead) != 1) {
    ResetHeap(nullptr);
    return done;
  }
  char* const before = static_cast<char*>(sbrk(0));
  // (Volatile, so that the compiler cannot drop the pair of malloc and free
  // below as having no effect.)
  char* volatile grown = static_cast<char*>(std::malloc(kAhead));
  char* const block = grown;
  char* const after = static_cast<char*>(sbrk(0));
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  // The block must end in the stretch the heap has just grown by (it is
  // not in a mapping of its own, nor in another allocator's memory).
  if (block == nullptr || after <= before || block + kAhead <= before || block + kAhead > after) {
    ResetHeap(block);
    return done;
  }
  const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (at + kAhead) & ~(kHugePage - 1);
  if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) {
    ResetHeap(block);
    return done;
  }
  // Back to the heap's top, from which the next blocks are carved, lowest
  // first; the part below the first huge page is taken by a block that is
  // never used (and so never touched beyond its header).
  std::free(block);
  // (A block of n bytes takes n plus one size word, rounded up to 16.)
  if (const std::size_t below = begin - at; below > 64) {
    void* volatile filler = std::malloc(below - sizeof(std::size_t));
    (void)filler;
  }
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  // Every thread allocates from this heap: a thread of its own would get an
  // arena of its own, of small pages.
  mallopt(M_ARENA_MAX, 1);
  done.advised = true;
  done.begin = reinterpret_cast<char*>(begin);
  done.length = end - begin;
  return done;
}

#else

HeapPages PrepareHeap() { return {}; }

#endif

}  // namespace nvet
