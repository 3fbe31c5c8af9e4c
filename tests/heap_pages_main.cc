// The heap prepared at the start of a process (PrepareHeap): the blocks a
// run allocates afterwards lie in the stretch advised for huge pages, and
// the heap still works as a heap (blocks freed and taken again, grown past
// the stretch, large blocks mapped on their own).
//
// Its own program, because the preparation holds only at the start of a
// process. Exit status 0 when all holds, 77 (skipped) where there is
// nothing to prepare (another C library, the address sanitizer, a kernel
// without transparent huge pages), 1 with a message otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nvet/driver/heap_pages.h"

namespace {

bool Fail(const std::string& what) {
  std::fprintf(stderr, "heap_pages: %s\n", what.c_str());
  return false;
}

// The VmFlags line of the mapping of /proc/self/smaps holding `at`.
std::string FlagsOfMapping(const void* at) {
  const auto a = reinterpret_cast<unsigned long>(at);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') > line.find('-')) {
      inside = from <= a && a < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool Advised(const void* at) { return FlagsOfMapping(at).find(" hg") != std::string::npos; }

bool Check(const nvet::HeapPages& heap) {
  const char* end = heap.begin + heap.length;
  if (heap.length < (std::size_t{4} << 20) || reinterpret_cast<unsigned long>(heap.begin) % (2 << 20) != 0) {
    return Fail("the advised stretch is not two or more aligned huge pages");
  }
  // Blocks of the sizes a run on a weekly list takes, first to last.
  std::vector<std::unique_ptr<char[]>> blocks;
  for (const std::size_t n : {std::size_t{1} << 20, std::size_t{917504}, std::size_t{65536}, std::size_t{48},
                              std::size_t{327680}, std::size_t{4096}}) {
    blocks.emplace_back(new char[n]);
    char* b = blocks.back().get();
    std::memset(b, 1, n);
    if (b < heap.begin || b + n > end) return Fail("a block of " + std::to_string(n) + " bytes lies outside the stretch");
    if (!Advised(b)) return Fail("the stretch is not advised for huge pages: " + FlagsOfMapping(b));
  }
  // Freed and taken again, grown past the stretch, a large block mapped on
  // its own: all usable.
  blocks.erase(blocks.begin());
  std::vector<char> grown;
  for (int i = 0; i < (12 << 20); ++i) grown.push_back(static_cast<char>(i));
  std::unique_ptr<char[]> large(new char[std::size_t{40} << 20]);
  std::memset(large.get(), 2, std::size_t{40} << 20);
  if (grown[12345] != static_cast<char>(12345) || large[(40 << 20) - 1] != 2) return Fail("memory lost");
  return true;
}

}  // namespace

int main() {
  const nvet::HeapPages heap = nvet::PrepareHeap();
  if (!heap.advised) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    if (thp) {
      std::fprintf(stderr, "heap_pages: the heap was not prepared on a kernel with huge pages\n");
      return 1;
    }
#endif
    std::printf("heap_pages: nothing to prepare here (skipped)\n");
    return 77;
  }
  return Check(heap) ? 0 : 1;
}
