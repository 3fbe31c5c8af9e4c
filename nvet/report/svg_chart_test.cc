/*
 * Checks the chart by searching the SVG text it produces. One test reads the bar lengths back as
 * numbers to check scaling, and the other looks for labels in both places they appear, the tooltip
 * and the visible text.
 */
#include "nvet/report/svg_chart.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace nvet {
namespace {

// Matches only <rect> elements, so the width of the <svg> itself isn't collected; the lengths come
// back in drawing order.
std::vector<int> BarWidths(const std::string& svg) {
  std::vector<int> widths;
  const std::regex rect("<rect [^>]*width=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
    widths.push_back(std::stoi((*it)[1]));
  }
  return widths;
}

TEST(SvgChartTest, BarsInProportionAndAtLeastOneUnit) {
  // The value 1 would round to 0 units and must still show as 1, while 0 stays without length.
  const Bar bars[] = {{"V32B", 1000}, {"V34", 500}, {"ISDN", 1}, {"NONE", 0}};
  std::string svg;
  AppendBarChart(svg, "Flag use", bars);
  EXPECT_EQ(BarWidths(svg), (std::vector<int>{360, 180, 1, 0}));
  EXPECT_TRUE(svg.starts_with("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_TRUE(svg.ends_with("</g></svg>"));
  EXPECT_NE(svg.find("aria-label=\"Flag use\"><title>Flag use</title>"), std::string::npos);
  EXPECT_NE(svg.find(">1000</text>"), std::string::npos);
  // Counts beyond 32 bits draw like any other.
  const Bar big[] = {{"a", 6'000'000'000'000}, {"b", 3'000'000'000'000}};
  std::string svg2;
  AppendBarChart(svg2, "big", big);
  EXPECT_EQ(BarWidths(svg2), (std::vector<int>{360, 180}));
}

TEST(SvgChartTest, LabelsEscapedAndLongOnesCut) {
  // The length 9 is given because the text holds a NUL, where the string would otherwise end.
  const std::string hostile = std::string("<b>&\"'\0\x1B\xDB", 9);
  // The second label has 30 characters, so 23 of them, A to W, stay in front of the ellipsis.
  const Bar bars[] = {{hostile, 3}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 2}};
  std::string svg;
  AppendBarChart(svg, "t", bars);
  const std::string esc = "&lt;b&gt;&amp;&quot;&#39;&#x2400;&#x2190;&#x2588;";
  EXPECT_NE(svg.find("<title>" + esc + ": 3</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("text-anchor=\"end\">" + esc + "</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123: 2</title>"), std::string::npos);
  EXPECT_NE(svg.find(">ABCDEFGHIJKLMNOPQRSTUVW&#x2026;</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace nvet
