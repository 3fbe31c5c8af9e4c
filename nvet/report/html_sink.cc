/*
 * Feeds one run into an HtmlReport and writes the finished page. Begin passes on the run's facts,
 * findings go straight through as they arrive, and End adds the non-dupe hosts and the totals
 * before it asks for the page. Nothing is written before End, and a failed write is kept as a
 * message instead of being thrown.
 */
#include "nvet/report/html_sink.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace nvet {

void HtmlSink::Begin(const RunHeader& header) {
  const Options& o = header.options;
  HtmlRunInfo info;
  info.version = VERSION;
  // A name of "-" is spelled out here, while the JSON lines give it as it is.
  info.nodelist = o.ShownName() == "-" ? std::string_view("standard input") : std::string_view(o.ShownName());
  info.config = o.CFGNAME;
  info.switches = {{"ascii check", o.CHECKASCII},
                   {"phone check", o.CHECKPHONE},
                   {"full host check", o.NEEDALLDUPE},
                   {"count report", o.KEEPCOUNT},
                   {"case sensitivity", o.CASESENSITIVE},
                   {"FTS rules", o.FTS}};
  info.run_date = header.date;
  report_.Begin(info);
}

void HtmlSink::EntryFindings(std::span<const Finding> findings) { report_.EntryFindings(findings); }

void HtmlSink::FileFindings(std::span<const Finding> findings) { report_.FileFindings(findings); }

void HtmlSink::End(const Summary& s) {
  // The hosts must be in the report before Page is called below.
  s.non_dupe_hosts.ForEachHost([this](const Finding& host) { report_.NonDupeHost(host); });
  const Totals& t = s.totals;
  HtmlTotals h;
  h.first_line = s.first_line;
  h.entries = t.NODECOUNT;
  h.error_entries = t.ERRNODES;
  h.errors = t.ERRCOUNT();
  h.hosts = t.HOSTCOUNT;
  h.non_dupe_hosts = t.NODUPECOUNT();
  h.by_kind.assign(std::begin(t.by_kind), std::end(t.by_kind));
  h.fts = s.options.FTS;
  h.counts = s.options.KEEPCOUNT;
  if (h.counts) {
    h.entry_kinds = {{"Total lines", t.TOTALLINES()}, {"Nodes", t.NodesTotal()},
                     {"Zones", t.ZONECOUNT},            {"Regions", t.REGIONCOUNT},
                     {"Nets", t.NETCOUNT},              {"Hubs", t.HUBCOUNT},
                     {"Admin total", t.ADMINCOUNT()},   {"Pvt", t.PVTCOUNT},
                     {"Hold", t.HOLDCOUNT},             {"Down", t.DOWNCOUNT},
                     {"No dial total", t.NODIALCOUNT()}};
    for (const CountRow& r : s.valid) h.valid.push_back({r.first, r.count});
    for (const CountRow& r : s.speeds) h.speeds.push_back({r.first, r.count});
    if (t.ISDNCOUNT > 0) h.speeds.push_back({"ISDN", t.ISDNCOUNT});
    // 40 lines with 2 bad speeds leave a base of 38.
    h.speed_base = t.TOTALLINES() - t.Of(Kind::kBadSpeed);
    for (const CountRow& r : s.exclusive) h.exclusive.push_back({r.first, r.second, r.count});
  }
  const std::string page = report_.Page(h);
  // errno is read at once, before another call can change it.
  if (!page_.Write(page.data(), page.size())) Failed(std::strerror(errno));
}

// Only the first failure is kept; later reasons are dropped.
void HtmlSink::Failed(std::string_view reason) {
  if (!failure_.empty()) return;
  failure_ = " error - cannot write HTML page '";
  failure_ += name_;
  failure_ += "': ";
  failure_ += reason;
}

}  // namespace nvet
