// Calendar clock and stopwatch.
//
// The program never reads the system clock directly: it asks a Clock, so
// that a test can run a whole run with a fixed, scripted clock.
#pragma once

#include <cstddef>
#include <vector>

namespace timer {

struct ClockReading {
  int year = 1980;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
};

// Local date and time of day from the operating system.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
};

// Hands out the given readings in order and then repeats the last one.
class ScriptedClock : public Clock {
 public:
  explicit ScriptedClock(std::vector<ClockReading> readings);
  ClockReading Now() override;

 private:
  std::vector<ClockReading> readings_;
  std::size_t next_ = 0;
};

// Seconds since midnight of a reading, hundredths included.
double SecondsSinceMidnight(const ClockReading& r);

// Two readings of the time of day, in seconds since midnight.
struct Stopwatch {
  double STARTCLOCK = 0;
  double STOPCLOCK = 0;
  // The last reading taken.
  int H = 0, M = 0, S = 0, S100 = 0;

  void CLOCKON(Clock& clock);
  void CLOCKOFF(Clock& clock);

 private:
  double Read(Clock& clock);
};

}  // namespace timer
