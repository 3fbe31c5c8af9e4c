/*
 * Builds one HTML page from a checking run in two stages. While the run goes on, each finding is
 * rendered at once into table rows held as text, grouped by zone and net or kept apart for
 * whole-file findings and hosts, and counters are raised alongside. At the end Page joins these
 * rows with the totals handed to it, adding charts, tables, styles and a script. Begin has to come
 * before Page because it supplies the names and the run date shown there; it leaves rows and
 * counters as they are, so an object collects for one run. Rows and switches are stored already
 * escaped, while names are stored raw and escaped when written.
 */
#include "nvet/report/html_report.h"

#include <algorithm>
#include <cstdio>

#include "nvet/core/fts_list.h"
#include "nvet/report/closing.h"
#include "nvet/report/html_escape.h"
#include "nvet/report/nodelist_title.h"
#include "nvet/report/svg_chart.h"
#include "pcstring/pcstring.h"

namespace nvet {

namespace {

// Declared as std::size_t because std::min in AppendCounts needs both arguments to have the same
// type.
constexpr std::size_t kTopFlags = 30;  // VALID counts drawn one by one

// The colours with an alpha digit (#8888, #8881) are half or barely opaque, so they work on a
// light and on a dark page. The rule for tr.warn colours the third cell, which is the Kind column
// of kFindingHead; moving that column means changing the number here.
constexpr std::string_view kStyle = R"css(
:root{color-scheme:light dark}
body{font-family:system-ui,sans-serif;line-height:1.4;max-width:76rem;margin:0 auto;padding:0 1rem 3rem}
h1{font-size:1.6rem;margin-bottom:.3rem}
h2{font-size:1.25rem;border-bottom:1px solid #8888;padding-bottom:.2rem;margin-top:2.2rem}
h3{font-size:1.05rem;margin:1.4rem 0 .4rem}
nav a{margin-right:1rem}
table{border-collapse:collapse;margin:.3rem 0}
th,td{padding:.12rem .55rem;text-align:left;vertical-align:top}
thead th{border-bottom:1px solid #8888}
tfoot td,tfoot th{border-top:1px solid #8888}
tbody tr:nth-child(even){background:#8881}
.num{text-align:right;font-variant-numeric:tabular-nums}
.t{font-family:ui-monospace,monospace;white-space:pre-wrap}
.facts th{font-weight:600;padding-left:0}
.note{font-size:.9rem;opacity:.85}
details{margin:.15rem 0}
details details{margin-left:1.3rem}
summary{cursor:pointer;padding:.1rem 0}
summary .n{font-variant-numeric:tabular-nums;opacity:.8}
details table{margin-left:1.3rem}
.pair{display:flex;flex-wrap:wrap;gap:.5rem 2.5rem;align-items:flex-start}
svg.chart{max-width:100%;height:auto}
svg.chart text{fill:currentColor}
tr.warn td:nth-child(3){color:#b36b00}
#controls{position:sticky;top:0;z-index:1;background:Canvas;padding:.45rem 0;border-bottom:1px solid #8888}
#controls label{margin-right:1.2rem}
th.sort{cursor:pointer}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
)css";

// Relies on the markup written below: data-k on rows, data-n and the .n span on groups, and the
// ids controls, kind, q and shown. The row list and its cached texts are taken in page order and
// share an index; sorting moves rows in the page but not in that list, so the pairs stay matched.
// A group with no row left is hidden, and a text search opens those that have one. Sorting
// re-appends the rows of the first tbody only, so footers stay put. In num columns an empty cell
// counts as 0.
constexpr std::string_view kScript = R"js(
(function () {
  'use strict';
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };
  var controls = document.getElementById('controls');
  if (controls) {
    var rows = Array.prototype.slice.call(document.querySelectorAll('tr[data-k]'));
    var texts = null;  // the rows' texts, read at the first search
    var groups = Array.prototype.slice.call(document.querySelectorAll('details.group'));
    var kind = document.getElementById('kind');
    var q = document.getElementById('q');
    var shown = document.getElementById('shown');
    var apply = function () {
      var k = kind.value, s = q.value.trim().toLowerCase(), n = 0;
      if (s !== '' && texts === null) texts = rows.map(function (r) { return r.textContent.toLowerCase(); });
      rows.forEach(function (r, i) {
        var ok = (k === '' || r.getAttribute('data-k') === k) && (s === '' || texts[i].indexOf(s) >= 0);
        r.hidden = !ok;
        if (ok) n++;
      });
      groups.forEach(function (g) {
        var c = g.querySelectorAll('tr[data-k]:not([hidden])').length;
        var total = g.getAttribute('data-n');
        g.querySelector('summary .n').textContent = (k || s) ? c + ' of ' + total : total;
        g.hidden = c === 0;
        if (s !== '' && c > 0) g.open = true;
      });
      shown.textContent = n + ' of ' + rows.length + ' shown';
    };
    kind.addEventListener('change', apply);
    q.addEventListener('input', apply);
    controls.hidden = false;
    shown.textContent = rows.length + ' of ' + rows.length + ' shown';
  }
  each(document.querySelectorAll('table.sortable'), function (t) {
    var heads = t.tHead.rows[0].cells;
    each(heads, function (th, col) {
      var sort = function () {
        var dir = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
        each(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', dir === 1 ? 'ascending' : 'descending');
        var num = th.classList.contains('num');
        var body = t.tBodies[0];
        var rs = Array.prototype.slice.call(body.rows);
        rs.sort(function (a, b) {
          var x = a.cells[col].textContent, y = b.cells[col].textContent;
          return dir * (num ? (parseFloat(x) || 0) - (parseFloat(y) || 0) : x.localeCompare(y));
        });
        rs.forEach(function (r) { body.appendChild(r); });
      };
      th.classList.add('sort');
      th.tabIndex = 0;
      th.addEventListener('click', sort);
      th.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sort(); }
      });
    });
  });
})();
)js";

// The words a kind is shown with; those of the standards' rules as the text
// report has them.
std::string KindLabel(Kind k) {
  // Callers put the label into the page without AppendHtml, so words added here must contain no <
  // or &. An apostrophe is harmless because the label stands between tags, not in an attribute.
  if (IsFtsKind(k)) return std::string(FtsMessage(k));
  switch (k) {
    case Kind::kMultipleX: return "multiple 'X'";
    case Kind::kNakedU: return "naked 'U'";
    case Kind::kLongU: return "long 'U'";
    case Kind::kMultipleU: return "multiple 'U'";
    case Kind::kFalseU: return "false 'U'";
    case Kind::kSuggest: return "unknown flag, suggestion";
    // The remaining kinds read well enough once the hyphens of their names become blanks, which
    // happens below; the cases above are those whose label differs from that.
    default: break;
  }
  std::string s(KindName(k));
  std::replace(s.begin(), s.end(), '-', ' ');
  return s;
}

void Num(std::string& out, Count v) { out += std::to_string(v); }

// An outside text in a cell that keeps its blanks.
void Text(std::string& out, std::string_view bytes) {
  out += "<span class=\"t\">";
  AppendHtml(out, bytes);
  out += "</span>";
}

// A nodelist writes blanks in names as underscores, so Joe_Sysop is shown as Joe Sysop. The change
// is made on a copy, and the result is escaped afterwards.
void Sysop(std::string& out, std::string_view bytes) {
  std::string s(bytes);
  std::replace(s.begin(), s.end(), '_', ' ');
  AppendHtml(out, s);
}

// The flag or the detail a finding is about.
void Detail(std::string& out, const Finding& f) {
  // Tracks whether something has been written, so that "; " stands between parts and not before
  // the first. Empty fields are skipped without leaving a separator. The label of a part is
  // written as it is and must be the program's own words; the bytes are escaped by Text.
  bool first = true;
  const auto part = [&](std::string_view label, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!first) out += "; ";
    first = false;
    out += label;
    Text(out, bytes);
  };
  if (!f.flag.empty()) {
    // A false 'U' flag is a known flag given among the user flags.
    part(f.kind == Kind::kFalseU ? "user flag " : "", f.flag);
    // The second flag of a pair is joined with " + " rather than "; ", and is shown only when
    // there is a first one.
    if (!f.second.empty()) {
      out += " + ";
      Text(out, f.second);
    }
  }
  if (!f.character.empty()) {
    char hex[8];
    // The cast to unsigned char matters: where char is signed, byte 0x81 would otherwise widen to
    // a negative int and print as 0xFFFFFF81. With it the text is five characters, "0x81 ", which
    // fits the buffer with its terminator. Only the first byte is given in hex, while the field as
    // a whole follows as glyphs.
    std::snprintf(hex, sizeof hex, "0x%02X ", static_cast<unsigned char>(f.character[0]));
    part(hex, f.character);
  }
  part("", f.speed);
  part("", f.phone);
  part("number ", f.number);
  part("", f.detail);
}

// A suggestion takes precedence over the valid form; with neither, the cell stays empty.
void Suggestion(std::string& out, const Finding& f) {
  if (!f.suggest.empty()) {
    Text(out, f.suggest);
  } else if (!f.valid.empty()) {
    Text(out, f.valid);
  }
}

// Leaves the tbody open for rows from FindingRow, whose six cells must keep this order. The caller
// closes tbody and table.
constexpr std::string_view kFindingHead =
    "<thead><tr><th class=\"num\">Line</th><th>Address</th><th>Kind</th><th>Flag or detail</th>"
    "<th>Suggestion</th><th>Sysop</th></tr></thead>\n<tbody>\n";

void FindingRow(std::string& out, const Finding& f) {
  // The script compares data-k for equality with the value of the chosen option, so this name has
  // to be the one AppendFindings writes from kKinds, not the readable label.
  out += "<tr data-k=\"";
  out += KindName(f.kind);
  // Both branches begin by closing the quote of data-k, which is still open at this point.
  out += f.level == Level::kWarning ? "\" class=\"warn\"><td class=\"num\">" : "\"><td class=\"num\">";
  if (f.line > 0) Num(out, f.line);  // 0: about no line
  out += "</td><td>";
  AppendHtml(out, f.address);
  out += "</td><td>";
  out += KindLabel(f.kind);
  if (f.level == Level::kWarning) out += " (warning)";
  out += "</td><td>";
  Detail(out, f);
  out += "</td><td>";
  Suggestion(out, f);
  out += "</td><td>";
  Sysop(out, f.sysop);
  out += "</td></tr>\n";
}

// Trims the padding around the share before adding the sign. The script can still sort such cells
// by number, as parseFloat stops at the sign: 12.5% sorts as 12.5.
std::string ShareText(Count count, Count base) {
  return std::string(pcstring::TRIM(Share(count, base))) + "%";
}

// A column of a table: its head and whether it holds numbers.
struct Column {
  // Written unescaped by TableHead, so it must be the program's own words.
  std::string_view head;
  // Besides aligning the head to the right, this makes the script compare the column by number
  // instead of as text.
  bool num = false;
};

// Opens a table and leaves its tbody open: the caller adds rows with one cell per column, then
// closes tbody and table, with a tfoot in between if it wants totals that sorting does not move.
void TableHead(std::string& out, std::string_view caption, std::initializer_list<Column> cols) {
  out += "<table class=\"sortable\"><caption class=\"note\">";
  out += caption;
  out += "</caption><thead><tr>";
  for (const Column& c : cols) {
    out += c.num ? "<th class=\"num\">" : "<th>";
    out += c.head;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
}

void Cell(std::string& out, std::string_view bytes) {
  out += "<td>";
  Text(out, bytes);
  out += "</td>";
}

void NumCell(std::string& out, Count v) {
  out += "<td class=\"num\">";
  Num(out, v);
  out += "</td>";
}

// For figures already formatted by the program, such as those of ShareText; unlike Cell, it does
// not escape.
void TextNumCell(std::string& out, std::string_view s) {
  out += "<td class=\"num\">";
  out += s;
  out += "</td>";
}

// The value is taken as finished HTML so that it can hold tags, as the date and the switches do.
// Outside text has to go through Html or AppendHtml before it is passed in.
void AppendFact(std::string& out, std::string_view head, std::string_view html) {
  out += "<tr><th>";
  out += head;
  out += "</th><td>";
  out += html;
  out += "</td></tr>\n";
}

// Pads to two digits: 7 becomes 07, 12 stays 12. The buffer has room for any 32-bit int, sign
// included.
std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

// Copies every view into a string of the object, so the caller's texts may go away once this
// returns.
void HtmlReport::Begin(const HtmlRunInfo& info) {
  version_ = info.version;
  nodelist_ = info.nodelist;
  config_ = info.config;
  run_date_ = info.run_date;
  // The switches are rendered to HTML here, escaped names with tags around "on", for example "a
  // <b>on</b>, b off". AppendHeader therefore must not escape them again.
  switches_.clear();
  for (const HtmlRunInfo::Switch& s : info.switches) {
    if (!switches_.empty()) switches_ += ", ";
    AppendHtml(switches_, s.name);
    switches_ += s.on ? " <b>on</b>" : " off";
  }
}

// Finds the net of an address, creating zone and net on first sight, so groups keep the order of
// first appearance. The returned reference is good only until the next call, since a new zone or
// net can move the vectors' elements. The zone's count is raised here, the net's by the caller.
HtmlReport::Net& HtmlReport::GroupOf(std::string_view address) {
  std::string_view zone, rest = address;
  const std::size_t colon = address.find(':');
  const std::size_t slash = address.find('/');
  // A colon marks a zone only when it stands before the slash. So 1:2/3 gives zone 1 and net 2,
  // while 2/3 gives an empty zone name and net 2.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    zone = address.substr(0, colon);
    rest = address.substr(colon + 1);
  }
  // Without a slash, find returns npos and the whole rest becomes the net.
  const std::string_view net = rest.substr(0, rest.find('/'));
  const std::string zone_key(zone);
  auto z = zone_index_.find(zone_key);
  if (z == zone_index_.end()) {
    // The index stores positions rather than pointers, which stay right when the vector grows.
    // size() is read before the new element is added, so it is that element's position.
    z = zone_index_.emplace(zone_key, zones_.size()).first;
    zones_.emplace_back();
    zones_.back().name = zone_key;
  }
  // Taken only after a possible emplace_back on zones_, which could have left an earlier reference
  // dangling.
  Zone& zg = zones_[z->second];
  const std::string net_key(net);
  auto n = zg.net_index.find(net_key);
  if (n == zg.net_index.end()) {
    n = zg.net_index.emplace(net_key, zg.nets.size()).first;
    zg.nets.emplace_back();
    zg.nets.back().name = net_key;
  }
  ++zg.count;
  return zg.nets[n->second];
}

// Counts findings that get a row on the page. by_kind_ is indexed by the value of Kind, and
// AppendFindings reads it beside kKinds by the same index, so the two orders must agree. Likewise
// Level has to stay within the two elements of fts_by_level_.
void HtmlReport::Counted(const Finding& f) {
  ++by_kind_[static_cast<std::size_t>(f.kind)];
  if (IsFtsKind(f.kind)) ++fts_by_level_[static_cast<std::size_t>(f.level)];
}

// Each finding becomes text at once and none is kept, so the page holds rows in the order of the
// calls. The net reference is used up before the next GroupOf can invalidate it.
void HtmlReport::EntryFindings(std::span<const Finding> findings) {
  for (const Finding& f : findings) {
    Net& net = GroupOf(f.address);
    ++net.count;
    ++listed_;
    Counted(f);
    FindingRow(net.rows, f);
  }
}

void HtmlReport::FileFindings(std::span<const Finding> findings) {
  for (const Finding& f : findings) {
    ++file_count_;
    Counted(f);
    FindingRow(file_rows_, f);
  }
}

// Hosts have a table of their own with four columns, matching the head in AppendFindings. They
// carry data-k as well, so the filter covers them, but they are left out of listed_ and of the
// zone groups.
void HtmlReport::NonDupeHost(const Finding& h) {
  ++host_count_;
  Counted(h);
  host_rows_ += "<tr data-k=\"";
  host_rows_ += KindName(h.kind);
  host_rows_ += "\"><td class=\"num\">";
  Num(host_rows_, h.line);
  host_rows_ += "</td><td>";
  AppendHtml(host_rows_, h.address);
  host_rows_ += "</td><td>";
  Sysop(host_rows_, h.sysop);
  host_rows_ += "</td><td>";
  Text(host_rows_, h.phone);
  host_rows_ += "</td></tr>\n";
}

void HtmlReport::AppendHeader(std::string& out, const HtmlTotals& totals) const {
  out += "<header>\n<h1>Nodelist check: ";
  AppendHtml(out, nodelist_);
  out += "</h1>\n<table class=\"facts\">\n";
  AppendFact(out, "Nodelist", Html(nodelist_));
  // Date and day number are read out of the first line and left out when not found there; the line
  // itself is shown below whenever it is not empty.
  const NodelistTitle title = ReadNodelistTitle(totals.first_line);
  if (!title.date.empty()) AppendFact(out, "Nodelist date", Html(title.date));
  if (!title.day_number.empty()) AppendFact(out, "Day number", Html(title.day_number));
  if (!totals.first_line.empty()) {
    std::string line = "<span class=\"t\">";
    AppendHtml(line, totals.first_line);
    line += "</span>";
    AppendFact(out, "First line", line);
  }
  AppendFact(out, "Configuration", Html(config_));
  AppendFact(out, "Switches", switches_);
  const timer::ClockReading& d = run_date_;
  // The date and time are put together twice, with a T between them for the datetime attribute and
  // with a blank for the reader. Hour 9 and minute 5 give 09:05 in both.
  const std::string date = std::to_string(d.year) + "-" + Two(d.month) + "-" + Two(d.day);
  const std::string time = Two(d.hour) + ":" + Two(d.minute) + ":" + Two(d.second);
  AppendFact(out, "Checked",
             std::string("<time datetime=\"") + date + "T" + time + "\">" + date + " " + time +
                 "</time> by nvet " + Html(version_));
  out += "</table>\n<p class=\"note\">Texts from the nodelist and the configuration are shown byte "
         "for byte: each byte outside printable ASCII as its glyph in code page 437, the DOS "
         "character set of FidoNet (0x00 as &#x2400;, the symbol for null).</p>\n</header>\n";
}

void HtmlReport::AppendSummary(std::string& out, const HtmlTotals& t) const {
  out += "<section id=\"summary\">\n<h2>Summary</h2>\n<table class=\"facts\">\n";
  AppendFact(out, "Entries", std::to_string(t.entries));
  // The share is added only when there are entries, so ShareText is not asked for a share of zero
  // here.
  AppendFact(out, "Entries in error",
             std::to_string(t.error_entries) +
                 (t.entries > 0 ? std::string(" (") + ShareText(t.error_entries, t.entries) + ")" : std::string()));
  AppendFact(out, "Errors", std::to_string(t.errors));
  AppendFact(out, "Non-dupe hosts",
             std::to_string(t.non_dupe_hosts) + " of " + std::to_string(t.hosts) + " coordinator entries");
  if (t.fts) {
    // These two figures come from the findings collected by this object, while the lines above
    // come from the totals. They are shown even at 0 when the rules ran.
    AppendFact(out, "FTS errors", std::to_string(fts_by_level_[static_cast<std::size_t>(Level::kError)]));
    AppendFact(out, "FTS warnings", std::to_string(fts_by_level_[static_cast<std::size_t>(Level::kWarning)]));
  }
  out += "</table>\n<h3>Errors by kind</h3>\n";
  // The kinds found, the most frequent first.
  std::vector<std::string> labels;
  std::vector<Bar> bars;
  // All labels are built before the first bar, because a bar refers to its label's text, and a
  // later push_back on labels could move the strings away from under it. The double bound lets
  // by_kind be shorter than the list of kinds.
  for (std::size_t i = 0; i < t.by_kind.size() && i < kKindCount; ++i) {
    if (t.by_kind[i] > 0) labels.push_back(KindLabel(kKinds[i].kind));
  }
  // The same test as in the loop above keeps l in step with labels. With counts 0, 3, 0, 5 there
  // are two labels: the second kind takes label 0 and the fourth label 1.
  for (std::size_t i = 0, l = 0; i < t.by_kind.size() && i < kKindCount; ++i) {
    if (t.by_kind[i] > 0) bars.push_back({labels[l++], t.by_kind[i]});
  }
  // Stable, so kinds with equal counts keep the order of kKinds.
  std::stable_sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.value > b.value; });
  if (bars.empty()) {
    out += "<p>No errors found.</p>\n";
  } else {
    out += "<div class=\"pair\">\n";
    AppendBarChart(out, "Errors by kind", bars);
    out += "\n";
    TableHead(out, "Errors by kind", {{"Kind"}, {"Count", true}});
    for (const Bar& b : bars) {
      out += "<tr><td>";
      out += b.label;  // the program's own words
      out += "</td>";
      NumCell(out, b.value);
      out += "</tr>\n";
    }
    out += "</tbody><tfoot><tr><th>Total</th>";
    // The total is the run's own error count, not a sum of the bars.
    NumCell(out, t.errors);
    out += "</tr></tfoot></table>\n</div>\n";
  }
  out += "</section>\n";
}

void HtmlReport::AppendFindings(std::string& out) const {
  // Each finding counted here has exactly one row with data-k, so this equals the number of rows
  // the script finds.
  const Count all = listed_ + host_count_ + file_count_;
  if (all > 0) {
    // Starts hidden, and the script reveals it; a reader without JavaScript sees no controls that
    // do nothing.
    out += "<div id=\"controls\" hidden><label>Kind <select id=\"kind\"><option value=\"\">every kind (";
    Num(out, all);
    out += ")</option>";
    for (std::size_t i = 0; i < kKindCount; ++i) {
      // Uses the counts of rows on this page rather than those of the totals, so each option
      // offers a kind that has rows and states how many.
      if (by_kind_[i] == 0) continue;
      out += "<option value=\"";
      out += kKinds[i].name;
      out += "\">";
      out += KindLabel(kKinds[i].kind);
      out += " (";
      Num(out, by_kind_[i]);
      out += ")</option>";
    }
    out += "</select></label><label>Search <input id=\"q\" type=\"search\" "
           "placeholder=\"address, sysop, flag...\"></label><output id=\"shown\"></output></div>\n";
  }
  out += "<section id=\"findings\">\n<h2>Findings by zone and net (";
  Num(out, listed_);
  out += ")</h2>\n";
  if (listed_ == 0) out += "<p>No findings.</p>\n";
  for (const Zone& z : zones_) {
    out += "<details class=\"group zone\" data-n=\"";
    Num(out, z.count);
    out += "\"><summary>";
    if (z.name.empty()) {
      out += "Before the first zone";
    } else {
      out += "Zone ";
      AppendHtml(out, z.name);
    }
    // The zone's own span must precede its nets: the script updates the first .n it finds in a
    // group, and the nets' spans are nested in the same element.
    out += " (<span class=\"n\">";
    Num(out, z.count);
    out += "</span>)</summary>\n";
    for (const Net& n : z.nets) {
      out += "<details class=\"group net\" data-n=\"";
      Num(out, n.count);
      out += "\"><summary>Net ";
      if (!z.name.empty()) {
        AppendHtml(out, z.name);
        out += ':';
      }
      AppendHtml(out, n.name);
      out += " (<span class=\"n\">";
      Num(out, n.count);
      out += "</span>)</summary>\n<table class=\"sortable\">";
      out += kFindingHead;
      // Already escaped and tagged by FindingRow; escaping again would show the tags as text.
      out += n.rows;
      out += "</tbody></table></details>\n";
    }
    out += "</details>\n";
  }
  out += "</section>\n<section id=\"nondupe\">\n<h2>Non-dupe hosts (";
  Num(out, host_count_);
  out += ")</h2>\n";
  if (host_count_ == 0) {
    out += "<p>Every coordinator entry checked has its phone number repeated by a later entry.</p>\n";
  } else {
    out += "<p class=\"note\">Coordinator entries whose phone number no later entry repeats.</p>\n"
           "<table class=\"sortable\"><thead><tr><th class=\"num\">Line</th><th>Address</th>"
           "<th>Sysop</th><th>Phone</th></tr></thead>\n<tbody>\n";
    out += host_rows_;
    out += "</tbody></table>\n";
  }
  out += "</section>\n";
  if (file_count_ > 0) {
    out += "<section id=\"file\">\n<h2>Findings about the file (";
    Num(out, file_count_);
    out += ")</h2>\n<table class=\"sortable\">";
    out += kFindingHead;
    out += file_rows_;
    out += "</tbody></table>\n</section>\n";
  }
}

void HtmlReport::AppendCounts(std::string& out, const HtmlTotals& t) const {
  out += "<section id=\"counts\">\n<h2>Counts</h2>\n<h3>Entries</h3>\n";
  bool any = false;
  // One count above zero is enough to show the table, and then rows with a count of 0 are listed
  // too.
  for (const HtmlTotals::Row& r : t.entry_kinds) any = any || r.count > 0;
  if (!any) {
    out += "<p>No entries counted.</p>\n";
  } else {
    TableHead(out, "Entries by kind", {{"Kind"}, {"Count", true}, {"Share of the entries", true}});
    for (const HtmlTotals::Row& r : t.entry_kinds) {
      out += "<tr><td>";
      AppendHtml(out, r.label);
      out += "</td>";
      NumCell(out, r.count);
      TextNumCell(out, ShareText(r.count, t.entries));
      out += "</tr>\n";
    }
    out += "</tbody></table>\n";
  }

  // VALID counts: the most used one by one, the others as one bar.
  out += "<h3>Flag use</h3>\n";
  // Pointers into t.valid, so sorting them leaves the configuration order intact for the second
  // table.
  std::vector<const HtmlTotals::Row*> used;
  Count valid_total = 0;
  for (const HtmlTotals::Row& r : t.valid) {
    valid_total += r.count;
    if (r.count > 0) used.push_back(&r);
  }
  // Flags used equally often stay in configuration order.
  std::stable_sort(used.begin(), used.end(),
                   [](const HtmlTotals::Row* a, const HtmlTotals::Row* b) { return a->count > b->count; });
  if (used.empty()) {
    out += "<p>No flag matched a VALID entry.</p>\n";
  } else {
    // With 33 flags used, 30 are drawn singly and the last three are summed as "the other 3
    // flags", making 31 bars. With 30 or fewer, rest stays 0 and its bar and row are left out.
    const std::size_t top = std::min(used.size(), kTopFlags);
    Count rest = 0;
    for (std::size_t i = top; i < used.size(); ++i) rest += used[i]->count;
    // Kept in a named string because the bar refers to its text, which has to last until the chart
    // is written.
    const std::string rest_label = std::string("the other ") + std::to_string(used.size() - top) + " flags";
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < top; ++i) bars.push_back({used[i]->label, used[i]->count});
    if (top < used.size()) bars.push_back({rest_label, rest});
    out += "<div class=\"pair\">\n";
    AppendBarChart(out, "Flag use: the VALID entries matched most", bars);
    out += "\n";
    TableHead(out, "Flag use, most used first", {{"Flag"}, {"Count", true}});
    for (std::size_t i = 0; i < top; ++i) {
      out += "<tr>";
      Cell(out, used[i]->label);
      NumCell(out, used[i]->count);
      out += "</tr>\n";
    }
    out += "</tbody><tfoot>";
    // Placed in the footer so that sorting by column leaves it below the single flags, next to the
    // total.
    if (top < used.size()) {
      out += "<tr><td>";
      out += rest_label;
      out += "</td>";
      NumCell(out, rest);
      out += "</tr>";
    }
    out += "<tr><th>Total</th>";
    NumCell(out, valid_total);
    out += "</tr></tfoot></table>\n</div>\n<details><summary>Every VALID entry matched, in "
           "configuration order (";
    Num(out, static_cast<Count>(used.size()));
    out += ")</summary>\n";
    TableHead(out, "Flag use in configuration order", {{"Flag"}, {"Count", true}});
    for (const HtmlTotals::Row& r : t.valid) {
      if (r.count == 0) continue;
      out += "<tr>";
      Cell(out, r.label);
      NumCell(out, r.count);
      out += "</tr>\n";
    }
    out += "</tbody></table>\n</details>\n";
  }

  out += "<h3>Speeds</h3>\n";
  std::vector<Bar> speeds;
  Count speed_total = 0;
  // Unlike the flags, speeds are not sorted by count: chart and table follow the order handed
  // over, without the speeds counted 0.
  for (const HtmlTotals::Row& r : t.speeds) {
    speed_total += r.count;
    if (r.count > 0) speeds.push_back({r.label, r.count});
  }
  if (speeds.empty()) {
    out += "<p>No speed counted.</p>\n";
  } else {
    out += "<div class=\"pair\">\n";
    AppendBarChart(out, "Entries by speed", speeds);
    out += "\n";
    TableHead(out, "Entries by speed", {{"Speed"}, {"Count", true}, {"Share", true}});
    for (const Bar& b : speeds) {
      out += "<tr>";
      Cell(out, b.label);
      NumCell(out, b.value);
      // The base is a figure of its own in the totals, not the sum shown in the footer, so the
      // shares need not add up to 100%.
      TextNumCell(out, ShareText(b.value, t.speed_base));
      out += "</tr>\n";
    }
    out += "</tbody><tfoot><tr><th>Total</th>";
    NumCell(out, speed_total);
    out += "<td></td></tr></tfoot></table>\n</div>\n";
  }

  out += "<h3>Exclusive-flag errors</h3>\n";
  std::vector<std::string> pair_labels;
  std::vector<const HtmlTotals::PairRow*> pairs;
  Count pair_total = 0;
  // pairs and pair_labels grow together after the zero test, so an index means the same pair in
  // both.
  for (const HtmlTotals::PairRow& r : t.exclusive) {
    pair_total += r.count;
    if (r.count == 0) continue;
    pairs.push_back(&r);
    pair_labels.push_back(std::string(r.first) + " + " + std::string(r.second));
  }
  if (pairs.empty()) {
    out += "<p>No entry carried both flags of an EXCLUSIVE pair.</p>\n";
  } else {
    std::vector<Bar> bars;
    // The bars are made in a separate loop, when pair_labels has stopped growing and its strings
    // no longer move.
    for (std::size_t i = 0; i < pairs.size(); ++i) bars.push_back({pair_labels[i], pairs[i]->count});
    out += "<div class=\"pair\">\n";
    AppendBarChart(out, "Entries with both flags of an EXCLUSIVE pair", bars);
    out += "\n";
    TableHead(out, "Exclusive-flag errors", {{"First flag"}, {"Second flag"}, {"Count", true}});
    for (const HtmlTotals::PairRow* p : pairs) {
      out += "<tr>";
      Cell(out, p->first);
      Cell(out, p->second);
      NumCell(out, p->count);
      out += "</tr>\n";
    }
    out += "</tbody><tfoot><tr><th colspan=\"2\">Total</th>";
    NumCell(out, pair_total);
    out += "</tr></tfoot></table>\n</div>\n";
  }
  out += "</section>\n";
}

// Changes nothing in the object, so it can be called again with other totals.
std::string HtmlReport::Page(const HtmlTotals& totals) const {
  std::string out;
  // Only an estimate to save reallocations, 256 bytes for each row: 100 rows reserve 33792 bytes.
  // A longer page simply grows the string.
  out.reserve(8192 + static_cast<std::size_t>(listed_ + host_count_ + file_count_) * 256);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"nvet ";
  AppendHtml(out, version_);
  out += "\">\n<title>nvet: ";
  AppendHtml(out, nodelist_);
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  AppendHeader(out, totals);
  out += "<nav><a href=\"#summary\">Summary</a><a href=\"#findings\">Findings</a>"
         "<a href=\"#nondupe\">Non-dupe hosts</a>";
  // Links appear under the same conditions as their sections in AppendFindings and AppendCounts;
  // keep them paired, or a link will have no target.
  if (file_count_ > 0) out += "<a href=\"#file\">File</a>";
  if (totals.counts) out += "<a href=\"#counts\">Counts</a>";
  out += "</nav>\n<main>\n";
  AppendSummary(out, totals);
  AppendFindings(out);
  if (totals.counts) AppendCounts(out, totals);
  // The script runs as soon as it is parsed and looks up rows and controls at once, so it has to
  // stand after the main content.
  out += "</main>\n<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace nvet
