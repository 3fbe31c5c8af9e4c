// The date and day number in the first line of a nodelist, e.g.
//   ;A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696
#pragma once

#include <string_view>

namespace nvet {

struct NodelistTitle {
  std::string_view date;        // "Friday, December 27, 1996"; empty when not found
  std::string_view day_number;  // "362"; empty when not found
};

// Reads `line` (a view of it is kept) the way a nodelist's first line is
// meant to be read: the day number stands in front of its last colon, after
// the words "Day number"; the date ends at the "--" in front of them and
// begins after " for " (or after the comment's flag when the line has no
// " for "). A line that is not a comment, or lacks a part, gives that part
// empty.
NodelistTitle ReadNodelistTitle(std::string_view line);

}  // namespace nvet
