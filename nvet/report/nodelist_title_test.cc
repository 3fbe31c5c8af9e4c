/*
 * Runs a table of first lines through ReadNodelistTitle and compares both fields as text, so "070"
 * must keep its leading zero. The failing shapes show that the parts are lost separately: without
 * "--" only the date is empty, while a missing number empties both.
 */
#include "nvet/report/nodelist_title.h"

#include <gtest/gtest.h>

namespace nvet {
namespace {

TEST(NodelistTitleTest, DateAndDayNumber) {
  const struct {
    const char* line;
    const char* date;
    const char* day;
  } cases[] = {
      {";A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696",
       "Friday, December 27, 1996", "362"},
      {";A Friday, October 3, 1986 -- Day number 276 : 20179", "Friday, October 3, 1986", "276"},
      {";A  Nodelist for Friday, March 11, 2022 -- Day number 070 : 47145", "Friday, March 11, 2022", "070"},
      {";A FidoNet Nodelist for Friday, July 3, 1987 --  DAY NUMBER 184:15943", "Friday, July 3, 1987", "184"},
      // Parts missing or out of shape.
      {";A Friday, July 3, 1987 Day number 184 : 15943", "", "184"},
      {";A FidoNet Nodelist for Friday -- Day number : 15943", "", ""},
      {";A FidoNet Nodelist", "", ""},
      {"Zone,1,North_America,Lansing,Joe,1-517-555-1212,9600,CM", "", ""},
      {"", "", ""},
  };
  // The checks don't stop the loop, and each failure prints the line it came from.
  for (const auto& c : cases) {
    const NodelistTitle t = ReadNodelistTitle(c.line);
    EXPECT_EQ(t.date, c.date) << c.line;
    EXPECT_EQ(t.day_number, c.day) << c.line;
  }
}

}  // namespace
}  // namespace nvet
