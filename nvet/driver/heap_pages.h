// The heap of a run, set up at the start of the process.
//
// A run of nvet touches a few megabytes of tables it allocates as it goes
// (the remembered flag fields, the node numbers, the report and read
// buffers). With 4 KiB pages each first touch of a page is a page fault of
// a few microseconds: on a weekly nodelist some hundreds of them, about a
// tenth of the run. PrepareHeap lets the kernel back those tables with 2 MiB
// transparent huge pages instead, one fault for each 2 MiB touched.
#ifndef NVET_DRIVER_HEAP_PAGES_H_
#define NVET_DRIVER_HEAP_PAGES_H_

#include <cstddef>

namespace nvet {

// What PrepareHeap did.
struct HeapPages {
  bool advised = false;     // the huge-page advice was taken
  char* begin = nullptr;    // the advised stretch of the heap, 2 MiB-aligned
  std::size_t length = 0;
};

// Grows the C library's heap by a few megabytes in one step, asks the kernel
// to back its 2 MiB-aligned part with transparent huge pages (madvise), and
// has the allocations of the run carved from that part: blocks of up to
// 2 MiB are taken from the heap rather than mapped one by one, by every
// thread, and the heap is not given back while the run lasts. Where the kernel has no huge pages
// (or gives them only to those who ask and has none free) the same memory is
// backed by small pages as before.
//
// Call once, at the start of main, before the run allocates. It changes
// nothing the program computes or writes. With a C library other than GNU
// libc, under the address sanitizer, when the heap cannot be grown or when
// the kernel refuses the advice it leaves the heap as it was, and says so.
HeapPages PrepareHeap();

}  // namespace nvet

#endif  // NVET_DRIVER_HEAP_PAGES_H_
