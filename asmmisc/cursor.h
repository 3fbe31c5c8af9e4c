// Console cursor and break-key layer.
//
// The cursor is hidden and shown with the ANSI sequences, and only when the
// console is a terminal. Ctrl-C (SIGINT) and SIGTERM end the process at once;
// the handlers show the cursor again first when it was hidden, so that a
// console is never left without a cursor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace asmmisc {

using ConsoleWrite = std::function<void(std::string_view)>;

inline constexpr std::string_view kCursorOff = "\x1b[?25l";
inline constexpr std::string_view kCursorOn = "\x1b[?25h";

// Hide the cursor: writes the sequence only when `is_terminal`.
void CURSOROFF(bool is_terminal, const ConsoleWrite& write);
// Show the cursor again.
void CURSORON(bool is_terminal, const ConsoleWrite& write);

// Installs the SIGINT and SIGTERM handlers for the run. `console_fd` is where
// the handler writes the cursor sequence when the cursor is hidden.
void BREAKOFF(int console_fd);
// Restores the default handling of both signals.
void BREAKON();

// While the nodelist is read: `lines` counts the lines read so far (null:
// no count). A signal then writes that count in the counter's 6-column
// field, ends the line and writes " interrupted at line N" before the process
// ends.
void SetBreakCount(const std::atomic<std::int64_t>* lines);

}  // namespace asmmisc
