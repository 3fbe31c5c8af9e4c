#include "asmmisc/cursor.h"

#include <csignal>
#include <unistd.h>

namespace asmmisc {
namespace {

// Signal handlers can only reach process-wide state; these two values are the
// only such state of the program and belong to the terminal layer.
volatile std::sig_atomic_t g_cursor_hidden = 0;
volatile std::sig_atomic_t g_console_fd = -1;

extern "C" void OnBreak(int sig) {
  const int fd = g_console_fd;
  if (g_cursor_hidden && fd >= 0) {
    [[maybe_unused]] ssize_t n = ::write(fd, kCursorOn.data(), kCursorOn.size());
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
  g_cursor_hidden = 0;
}

void BREAKOFF(int console_fd) {
  g_console_fd = console_fd;
  struct sigaction sa {};
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void BREAKON() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  g_console_fd = -1;
}

}  // namespace asmmisc
