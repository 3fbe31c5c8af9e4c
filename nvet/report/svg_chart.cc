/*
 * Draws the chart in two passes over the bars. The first finds the widest label, the widest value
 * and the largest count, which fix the size written in the opening tag; the second appends one row
 * per bar, moving down by a fixed step. Labels and the title go through AppendHtml, while numbers
 * are written directly.
 */
#include "nvet/report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "nvet/report/html_escape.h"

namespace nvet {

namespace {

constexpr std::size_t kMaxLabel = 24;  // characters shown of a label
constexpr int kCharHalves = 15;        // width of a character: 7.5 units, in halves
constexpr int kBarArea = 360;          // length of the longest bar
constexpr int kRow = 20;               // height of a row
constexpr int kBar = 14;               // height of a bar

// Counting in halves keeps the sum in integers and rounds up: 3 characters give (45 + 1) / 2 = 23
// units.
int TextWidth(std::size_t chars) { return static_cast<int>((chars * kCharHalves + 1) / 2); }

void Num(std::string& out, long long v) { out += std::to_string(v); }

}  // namespace

void AppendBarChart(std::string& out, std::string_view title, std::span<const Bar> bars) {
  // Starting at 1 keeps both text columns open when there are no bars.
  std::size_t label_chars = 1, value_chars = 1;
  Count most = 0;
  for (const Bar& b : bars) {
    label_chars = std::max(label_chars, std::min(b.label.size(), kMaxLabel));
    value_chars = std::max(value_chars, std::to_string(b.value).size());
    most = std::max(most, b.value);
  }
  const int label_w = TextWidth(label_chars) + 10;
  // With 4-character labels and values this is 40 + 360 + 6 + 30 + 4 = 440.
  const int width = label_w + kBarArea + 6 + TextWidth(value_chars) + 4;
  const int height = static_cast<int>(bars.size()) * kRow + 4;

  out += "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  Num(out, width);
  out += "\" height=\"";
  Num(out, height);
  out += "\" viewBox=\"0 0 ";
  Num(out, width);
  out += ' ';
  Num(out, height);
  out += "\" role=\"img\" aria-label=\"";
  AppendHtml(out, title);
  out += "\"><title>";
  AppendHtml(out, title);
  out += "</title>\n<g font-family=\"monospace\" font-size=\"12\">\n";
  int y = 2;
  for (const Bar& b : bars) {
    int len = 0;
    if (b.value > 0 && most > 0) {
      const double share = static_cast<double>(b.value) / static_cast<double>(most);
      // With a largest value of 1000, 500 gives 180; 1 gives 0.36, which rounds to 0 and is raised
      // to 1.
      len = std::max(1, static_cast<int>(std::lround(share * kBarArea)));
    }
    out += "<g><title>";
    AppendHtml(out, b.label);
    out += ": ";
    Num(out, b.value);
    out += "</title><text x=\"";
    Num(out, label_w - 6);
    out += "\" y=\"";
    Num(out, y + 14);
    out += "\" text-anchor=\"end\">";
    // A cut label keeps 23 bytes, so that the ellipsis makes it 24 wide, the most the label column
    // allows for.
    if (b.label.size() > kMaxLabel) {
      AppendHtml(out, b.label.substr(0, kMaxLabel - 1));
      out += "&#x2026;";
    } else {
      AppendHtml(out, b.label);
    }
    out += "</text><rect x=\"";
    Num(out, label_w);
    out += "\" y=\"";
    Num(out, y + (kRow - kBar) / 2);
    out += "\" width=\"";
    Num(out, len);
    out += "\" height=\"";
    Num(out, kBar);
    out += "\" fill=\"#3b6ea5\"/><text x=\"";
    Num(out, label_w + len + 4);
    out += "\" y=\"";
    Num(out, y + 14);
    out += "\">";
    Num(out, b.value);
    out += "</text></g>\n";
    y += kRow;
  }
  out += "</g></svg>";
}

}  // namespace nvet
