// The orderly stop of a run.
#pragma once

namespace nvet {

// Thrown to end a run early; the driver catches it, shuts the run down in
// order (report flushed, cursor shown, break handling restored) and ends with
// `exit_code`. The message has been written before.
struct Halt {
  int exit_code;
};

[[noreturn]] inline void CLEANHALT(int exit_code) { throw Halt{exit_code}; }

}  // namespace nvet
