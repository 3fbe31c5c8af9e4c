/*
 * Compares the closing reports' text helpers with literal strings: headings, percentages and the
 * elapsed-time line. Each test walks a table of cases. The elapsed cases go through a scripted
 * clock, a stopwatch and a report channel into a string, so line ends are compared as well.
 */
#include "nvet/report/closing.h"

#include <gtest/gtest.h>

#include <string>

#include "nvet/io/channels.h"
#include "timer/timer.h"

namespace nvet {
namespace {

TEST(HeadingTest, EveryHeadingIs79Characters) {
  const struct {
    const char* title;
    const char* want;
  } cases[] = {
      {"Flag Report", " === Flag Report --------------------------------------------------------------"},
      {"Congratulations!  No flag errors found!",
       " === Congratulations!  No flag errors found! ----------------------------------"},
      {"Non-dupe host report", " === Non-dupe host report -----------------------------------------------------"},
      {"Congratulations!  No non-dupe host errors found!",
       " === Congratulations!  No non-dupe host errors found! -------------------------"},
      {"Totals Count Report", " === Totals Count Report ------------------------------------------------------"},
      {"Valid Flag Count Report", " === Valid Flag Count Report --------------------------------------------------"},
      {"Speed Count Report", " === Speed Count Report -------------------------------------------------------"},
      {"Exclusive Flag Error Count Report",
       " === Exclusive Flag Error Count Report ----------------------------------------"},
      {"Error SubTotals", " === Error SubTotals ----------------------------------------------------------"},
      {"Error Totals", " === Error Totals -------------------------------------------------------------"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Heading(c.title), c.want);
    // Checks the expected literal itself, so a miscounted row of dashes in the table is caught
    // apart from an error in Heading.
    EXPECT_EQ(std::string(c.want).size(), 79u) << c.title;
  }
}

TEST(ShareTest, MaskAndArithmetic) {
  // The stars come about in two ways: Share returns them itself for a base of 0 or below, while
  // for 10 of 1 the mask has no room for 1000.00.
  const struct {
    Count count, base;
    const char* want;
  } cases[] = {
      {1, 8, " 12.50"},             // 12.5
      {1, 32, "  3.13"},            // 3.125: the half goes up
      {107, 4000, "  2.67"},        // 2.675 is a little below it as a binary number
      {1000, 4000, " 25.00"},
      {17, 1250, "  1.36"},
      {2, 3, " 66.67"},
      {0, 7, "  0.00"},
      {1000, 1000, "100.00"},
      {99999, 100000, "100.00"},    // 99.999 rounds up to the full width
      {10, 1, "***.**"},            // 1000.00 does not fit
      {1, 0, "***.**"},
      {0, 0, "***.**"},
      {1, -3, "***.**"},
      {30'000'000, 40'000'000, " 75.00"},  // count * 100 is wider than 32 bits
      {30'000'000, 30'000'000, "100.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Share(c.count, c.base), c.want) << c.count << " of " << c.base;
  }
}

// The elapsed-time line of the report with the stopwatch started at `start`
// seconds since midnight and stopped at the clock reading `stop`.
std::string RunElapsed(double start, timer::ClockReading stop) {
  StringSink report_sink;
  ReportChannel report(report_sink);
  // The clock holds one reading, which CLOCKOFF uses up. The start is set by hand instead, so it
  // can be any number, even a negative one.
  timer::ScriptedClock clock({stop});
  timer::Stopwatch watch;
  watch.STARTCLOCK = start;
  watch.CLOCKOFF(clock);
  WRITEELAPSED(report, ElapsedText(watch));
  // The channel must be flushed before the sink's text is read, or output it still holds could be
  // missing.
  report.Flush();
  return report_sink.text;
}

// Every reading has the same date, so a run past midnight shows only as a stop earlier than its
// start.
timer::ClockReading At(int h, int m, int s, int hundredths) {
  timer::ClockReading r{1995, 3, 7, h, m, s, hundredths};
  return r;
}

TEST(ElapsedTest, TimeTextOfTheReport) {
  // Negative starts make runs longer than a day, which a stop reading below 24 hours could not
  // give otherwise: from -359999.9 to 0 is 99:59:59.9. In the 59.96 s case the difference is
  // 11,996 hundredths, that is 1 minute and 59.96 seconds, and the seconds mask alone rounds up to
  // 60.0.
  const struct {
    const char* name;
    double start;
    timer::ClockReading stop;
    const char* want;
  } cases[] = {
      {"5.27 seconds", 9 * 3600 + 5 * 60 + 3, At(9, 5, 8, 27), "00:00:05.3"},
      {"no time at all", 100, At(0, 1, 40, 0), "00:00:00.0"},
      {"1 h 2 min 3.4 s", 10 * 3600, At(11, 2, 3, 40), "01:02:03.4"},
      {"59.96 s are written 60.0, the minute is not raised", 9 * 3600, At(9, 1, 59, 96), "00:01:60.0"},
      {"two whole minutes are two minutes", 9 * 3600 + 5 * 60 + 3.2, At(9, 7, 3, 20), "00:02:00.0"},
      {"a run passing midnight", 23 * 3600 + 59 * 60 + 58.5, At(0, 0, 3, 0), "00:00:04.5"},
      {"a run passing midnight, long", 20 * 3600, At(1, 30, 0, 0), "05:30:00.0"},
      {"99 hours still fit", -(99 * 3600 + 59 * 60 + 59.9), At(0, 0, 0, 0), "99:59:59.9"},
      {"100 hours do not", -100.0 * 3600, At(0, 0, 0, 0), "**:00:00.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second line end is the blank line that WRITEELAPSED adds after its text.
    EXPECT_EQ(RunElapsed(c.start, c.stop), std::string(" === Elapsed Time ") + c.want + " " + std::string(50, '-') + "\r\n\r\n");
  }
}

}  // namespace
}  // namespace nvet
