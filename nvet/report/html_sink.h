// The HTML page (html_report.h) as one of the run's sinks: it gathers the
// findings and writes the whole page when the run ends.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nvet/core/finding.h"
#include "nvet/core/totals.h"
#include "nvet/io/channels.h"
#include "nvet/report/html_report.h"

namespace nvet {

class HtmlSink : public FindingSink {
 public:
  // The page goes to `page` at End; `name` names it in the failure message.
  HtmlSink(ByteSink& page, std::string_view name) : page_(page), name_(name) {}

  void Begin(const RunHeader& header) override;
  void EntryFindings(std::span<const Finding> findings) override;
  void FileFindings(std::span<const Finding> findings) override;
  void End(const Summary& summary) override;
  void Elapsed(std::string_view) override {}

  // The console line saying why the page could not be written; empty while
  // it could.
  const std::string& failure() const { return failure_; }
  // Records that the page could not be written for `reason`.
  void Failed(std::string_view reason);

 private:
  ByteSink& page_;
  std::string name_;
  HtmlReport report_;
  std::string failure_;
};

}  // namespace nvet
