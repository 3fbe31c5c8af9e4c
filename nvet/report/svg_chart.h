// Horizontal bar charts drawn as inline SVG, for HTML pages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nvet/core/types.h"

namespace nvet {

struct Bar {
  std::string_view label;  // bytes, escaped as any outside text
  Count value = 0;         // 0 or more
};

// Appends one <svg> element to `out`: a bar per entry of `bars`, in their
// order, each with its label on the left (cut to 24 characters with an
// ellipsis; the full label is in the bar's tooltip) and its value at its end.
// The longest bar is a fixed length and the others are in proportion; a bar
// above 0 is at least one unit long. `title` names the chart for assistive
// technology. The drawing depends on nothing but its input.
void AppendBarChart(std::string& out, std::string_view title, std::span<const Bar> bars);

}  // namespace nvet
