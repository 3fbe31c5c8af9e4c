#include "timer/timer.h"

#include <gtest/gtest.h>

namespace timer {
namespace {

ClockReading At(int h, int m, int s, int c) {
  ClockReading r;
  r.hour = h;
  r.minute = m;
  r.second = s;
  r.hundredths = c;
  return r;
}

TEST(StopwatchTest, ReadingsAreSecondsSinceMidnight) {
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(At(18, 20, 0, 50)), 66000.5);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(At(23, 59, 59, 99)), 86399.99);
}

TEST(StopwatchTest, OnAndOffKeepTheirReadings) {
  ScriptedClock clock({At(23, 59, 59, 0), At(0, 0, 1, 25), At(0, 0, 2, 0)});
  Stopwatch w;
  w.CLOCKON(clock);
  w.CLOCKOFF(clock);
  EXPECT_DOUBLE_EQ(w.STARTCLOCK, 86399.0);
  EXPECT_DOUBLE_EQ(w.STOPCLOCK, 1.25);  // past midnight: not corrected here
  w.CLOCKOFF(clock);
  EXPECT_DOUBLE_EQ(w.STOPCLOCK, 2.0);  // the second reading replaces the first
  EXPECT_EQ(w.S, 2);
  w.CLOCKOFF(clock);  // the script repeats its last reading
  EXPECT_DOUBLE_EQ(w.STOPCLOCK, 2.0);
}

}  // namespace
}  // namespace timer
