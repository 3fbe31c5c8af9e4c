/*
 * Hides and shows the console cursor and ends the process on SIGINT or SIGTERM. Normal code leaves
 * the cursor flag, descriptor and line counter in globals, which OnBreak reads when a signal
 * interrupts it. BREAKOFF arms the handler and BREAKON disarms it; a counter given to
 * SetBreakCount must outlive its use there.
 */
#include "asmmisc/cursor.h"

#include <csignal>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace asmmisc {
namespace {

// Signal handlers can only reach process-wide state; these two values are the
// only such state of the program and belong to the terminal layer.
volatile std::sig_atomic_t g_cursor_hidden = 0;
volatile std::sig_atomic_t g_console_fd = -1;
std::atomic<const std::atomic<std::int64_t>*> g_lines{nullptr};
// A lock held by the interrupted code would hang the handler, so both atomics must be lock-free.
static_assert(std::atomic<const std::atomic<std::int64_t>*>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

// Writes `v` in decimal at `p`, right-aligned in `width` (never cut); answers
// the end. Async-signal-safe.
char* PutNumber(char* p, std::int64_t v, int width) {
  char digits[24];
  int n = 0;
  std::uint64_t u = v < 0 ? 0 : static_cast<std::uint64_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  // For v = 1234 and width 6, digits holds 4321 and two blanks go out first.
  for (int i = n; i < width; ++i) *p++ = ' ';
  while (n > 0) *p++ = digits[--n];
  return p;
}

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

extern "C" void OnBreak(int sig) {
  const int fd = g_console_fd;
  if (g_cursor_hidden && fd >= 0) WriteAll(fd, kCursorOn.data(), kCursorOn.size());
  const std::atomic<std::int64_t>* lines = g_lines.load();
  if (lines != nullptr && fd >= 0) {
    // Loaded once, so both printed numbers agree; at most 19 + 23 + 19 + 2 bytes go into buf.
    const std::int64_t count = lines->load(std::memory_order_relaxed);
    static constexpr char kText[] = "\r\n interrupted at line ";
    char buf[96];
    char* p = PutNumber(buf, count, 6);
    for (const char c : std::string_view(kText, sizeof kText - 1)) *p++ = c;
    p = PutNumber(p, count, 0);
    *p++ = '\r';
    *p++ = '\n';
    WriteAll(fd, buf, static_cast<std::size_t>(p - buf));
  }
  ::_exit(128 + sig);
}

}  // namespace

void CURSOROFF(bool is_terminal, const ConsoleWrite& write) {
  if (!is_terminal) return;
  write(kCursorOff);
  g_cursor_hidden = 1;
}

void CURSORON(bool is_terminal, const ConsoleWrite& write) {
  if (!is_terminal) return;
  write(kCursorOn);
  // Cleared after the write: a signal in between merely shows the cursor twice.
  g_cursor_hidden = 0;
}

void BREAKOFF(int console_fd) {
  // Set before the handlers are installed, so the first signal already finds the descriptor.
  g_console_fd = console_fd;
  struct sigaction sa {};
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void SetBreakCount(const std::atomic<std::int64_t>* lines) { g_lines.store(lines); }

void BREAKON() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  g_console_fd = -1;
}

}  // namespace asmmisc
