/*
 * Turns clock readings, taken from the operating system or from a script, into seconds since
 * midnight, which a stopwatch keeps as separate start and stop values.
 */
#include "timer/timer.h"

#include <chrono>
#include <ctime>

namespace timer {

ClockReading SystemClock::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  ClockReading r;
  r.year = tm.tm_year + 1900;
  r.month = tm.tm_mon + 1;
  r.day = tm.tm_mday;
  r.hour = tm.tm_hour;
  r.minute = tm.tm_min;
  r.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // no leap seconds in a time of day
  // The remainder keeps the sign of the count, so a moment before 1970 can give -250 ms, which
  // becomes 750 ms or 75 hundredths.
  r.hundredths = static_cast<int>((ms < 0 ? ms + 1000 : ms) / 10);
  return r;
}

ScriptedClock::ScriptedClock(std::vector<ClockReading> readings)
    : readings_(std::move(readings)) {
  // Now() indexes the list without a check, so it must hold at least one reading.
  if (readings_.empty()) readings_.push_back(ClockReading{});
}

ClockReading ScriptedClock::Now() {
  const ClockReading r = readings_[next_];
  // The index stops at the last reading.
  if (next_ + 1 < readings_.size()) ++next_;
  return r;
}

double SecondsSinceMidnight(const ClockReading& r) {
  const long whole = static_cast<long>(r.hour) * 3600 + r.minute * 60L + r.second;
  return static_cast<double>(whole) + r.hundredths / 100.0;
}

double Stopwatch::Read(Clock& clock) {
  const ClockReading r = clock.Now();
  H = r.hour;
  M = r.minute;
  S = r.second;
  S100 = r.hundredths;
  return SecondsSinceMidnight(r);
}

void Stopwatch::CLOCKON(Clock& clock) { STARTCLOCK = Read(clock); }
void Stopwatch::CLOCKOFF(Clock& clock) { STOPCLOCK = Read(clock); }

}  // namespace timer
