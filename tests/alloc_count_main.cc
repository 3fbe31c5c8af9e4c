// Counts the heap allocations of whole runs: ten times the lines must not
// take more than a few more allocations (tables grow by doubling or by
// blocks; nothing is allocated per line).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "nvet/driver/driver.h"
#include "tests/testutil.h"

namespace {
long g_allocations = 0;
}

// Every plain form of new and delete goes through malloc and free here, so
// that no allocation escapes the count and none is freed by another heap.
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Nets of a hub and 40 nodes each, every fault kind now and then. With
// `fts` the flags also carry what the standards' checks look at (Internet
// flags with and without an address, mail periods, implied flags, a
// coordinator flag) and flag fields new in every net.
std::string Nodelist(int nets, bool fts = false) {
  std::string s = "Zone,1,Z,T,Zed_Z,1-1-1,9600,CM\r\n";
  for (int n = 1; n <= nets; ++n) {
    const std::string net = std::to_string(n);
    s += "Host," + net + ",Net,Town,Hal_H,1-2-" + net + ",9600,CM,XA\r\n";
    s += "Hub,100,Hub,Town,Hub_Op,1-3-" + net + ",9600,CM,XA,V34\r\n";
    for (int i = 1; i <= 40; ++i) {
      const std::string node = std::to_string(i);
      s += "," + node + ",Sys_" + node + ",Town,Some_Sysop_Name," + (i == 1 ? "1-3-" + net : "1-4-" + node) +
           ",9600,CM,XA,V34,V42B" + (i % 7 == 0 ? ",V32BIS,ZZ" : "") + (i % 11 == 0 ? ",U,V34,,X" : "") +
           (!fts                ? ""
            : i % 5 == 0        ? ",V32B,IBN,INA:n" + node + ".example.org,U,NEC,N" + net
            : i % 3 == 0        ? ",V32,IBN:" + node + ".example.org:24554,#0" + std::to_string(i % 10)
                                : ",IBN,ITN:2323") +
           "\r\n";
    }
    s += ";S end of net\r\n";
  }
  return s;
}

long AllocationsOfRun(const nvet::testing::TempDir& dir, int nets, bool json = false, bool fts = false) {
  const std::string ndl = dir.Write("nodelist", Nodelist(nets, fts));
  const std::string cfg = dir.Write("nvet.cfg", "VALID CM\r\nVALID XA\r\nVALID V34\r\nVALID V42B\r\nSUGGEST V32BIS V32B\r\nSPEED 9600\r\n");
  nvet::StringSink report, console;
  timer::ScriptedClock clock({timer::ClockReading{}});
  nvet::RunIo io{report, console, clock, -1};
  const long before = g_allocations;
  std::vector<std::string> args = {"-a", "-p", "-h", "-k", "-c" + cfg, ndl};
  if (json) args.insert(args.begin(), "--json=" + dir.path() + "/findings.jsonl");
  if (fts) args.insert(args.begin(), "--fts");
  const int status = nvet::RunNvet(args, io);
  const long used = g_allocations - before;
  if (status != 0) std::exit(2);
  return used;
}

}  // namespace

int main() {
  nvet::testing::TempDir dir;
  const long small = AllocationsOfRun(dir, 200);   // about 8,600 lines
  const long large = AllocationsOfRun(dir, 2000);  // about 86,000 lines
  std::printf("allocations: %ld for 200 nets, %ld for 2000 nets\n", small, large);
  // The report text and the tables grow by doubling or by blocks: a few
  // dozen more. One allocation per net would already be 1,800 more.
  if (large - small > 100) {
    std::printf("FAIL: %ld more allocations for 77,400 more lines\n", large - small);
    return 1;
  }
  // The same with JSON Lines written beside the report.
  const long small_json = AllocationsOfRun(dir, 200, true);
  const long large_json = AllocationsOfRun(dir, 2000, true);
  std::printf("with --json=FILE: %ld for 200 nets, %ld for 2000 nets\n", small_json, large_json);
  if (large_json - small_json > 100) {
    std::printf("FAIL: %ld more allocations for 77,400 more lines with JSON\n", large_json - small_json);
    return 1;
  }
  // With the standards' checks, whose memory of flag fields grows by
  // doubling.
  const long small_fts = AllocationsOfRun(dir, 200, false, true);
  const long large_fts = AllocationsOfRun(dir, 2000, false, true);
  std::printf("with --fts: %ld for 200 nets, %ld for 2000 nets\n", small_fts, large_fts);
  if (large_fts - small_fts > 100) {
    std::printf("FAIL: %ld more allocations for 77,400 more lines with --fts\n", large_fts - small_fts);
    return 1;
  }
  return 0;
}
