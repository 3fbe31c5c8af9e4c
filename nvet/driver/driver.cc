#include "nvet/driver/driver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>

#include "asmmisc/cursor.h"
#include "nvet/check/check.h"
#include "nvet/config/readcfg.h"
#include "nvet/core/halt.h"
#include "nvet/io/files.h"
#include "nvet/config/run_state.h"
#include "nvet/report/closing.h"
#include "nvet/check/listing.h"
#include "pcstring/pcstring.h"

namespace nvet {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void HELP(RunState& r) {
  TextOut& o = r.OFIL;
  o.EndLine();
  o.Put(" nvet v");
  o.Put(VERSION);
  o.Line(CREDIT);
  o.EndLine();
  o.Line(" usage - nvet [-switch] [-switch] drive:\\path\\nodelist [> capture file]");
  o.EndLine();
  o.Line(" Switch '-a' will enable 'ASCII range checking'. Default is OFF.");
  o.Line(" Switch '-cDrive:path\\config' will look for an alternate Config file.");
  o.Line(std::string(30, ' ') + "Default is 'nvet.cfg' in the current directory.");
  o.Line(" Switch '-h' will enable 'full Host dupe checking'. Default is OFF.");
  o.Line(" Switch '-k' will enable Keep count report. Default is OFF.");
  o.Line(" Switch '-p' will enable 'phone format' checking. Default is OFF.");
  o.Line(" Switch '-s' will enable 'case Sensitive' flag checking. Default is OFF.");
  o.EndLine();
  o.Line(" Switches/Parameters are neither case nor order sensitive.");
  o.EndLine();
  o.Line(" See sample nvet.cfg for config explanation.");
}

void Setting(RunState& r, std::string_view label, bool on) {
  const std::string line = std::string(label) + (on ? "on" : "off");
  r.CON.Line(line);
  r.CON.Flush();
  r.OFIL.Line(line);
}

void ReadCommandLine(RunState& r, const std::vector<std::string>& args) {
  if (args.empty()) {
    HELP(r);
    CLEANHALT(0);
  }
  r.PARAMS.clear();
  for (const std::string& a : args) {
    const std::string_view p = pcstring::TRIM(a);
    if (!p.empty()) r.PARAMS.emplace_back(p);
  }
  for (const std::string& p : r.PARAMS) {
    if (p.find('?') != std::string::npos || p == "--help") {
      HELP(r);
      CLEANHALT(0);
    }
  }
  for (const std::string& p : r.PARAMS) {
    const std::string u = pcstring::UPSTR(p);
    if (u == "-A") r.CHECKASCII = true;
    if (u == "-P") r.CHECKPHONE = true;
    if (u == "-H") r.NEEDALLDUPE = true;
    if (u == "-K") r.KEEPCOUNT = true;
    if (u == "-S") r.CASESENSITIVE = true;
    if (p[0] != '-') r.NDLNAME = p;
  }
  std::string cfg;
  for (const std::string& p : r.PARAMS) {
    if (p.size() >= 2 && p[0] == '-' && (p[1] == 'c' || p[1] == 'C')) cfg = p.substr(2);
  }
  r.CFGNAME = cfg.empty() ? "nvet.cfg" : cfg;
}

void StartUp(RunState& r, const std::vector<std::string>& args) {
  ReadCommandLine(r, args);
  if (!EXISTFILE(r.NDLNAME)) {
    r.OFIL.Put(" nvet v");
    r.OFIL.Put(VERSION);
    r.OFIL.Put(" error - nodelist '");
    r.OFIL.Put(r.NDLNAME);
    r.OFIL.Line("' not found");
    CLEANHALT(1);
  }
  r.CON.Put(" nvet version     : ");
  r.CON.Line(VERSION);
  r.CON.Put(" using nodelist   : ");
  r.CON.Line(r.NDLNAME);
  r.CON.Flush();
  const int fd = ::open(r.NDLNAME.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw IoError{" error - cannot open nodelist '" + r.NDLNAME + "': " + std::strerror(errno)};
  }
  r.NDLFIL = std::make_unique<LineReader>(fd, "nodelist '" + r.NDLNAME + "'");
  if (r.NDLFIL->LooksLikeUnixLineEnds()) r.NDLFIL->SetLineEnds(LineReader::LineEnds::kAny);
  r.NDLFIL->SetBeforeRead([&r] { r.CON.Flush(); });

  r.CON.Put(" using config     : ");
  r.CON.Line(r.CFGNAME);
  r.CON.Flush();
  READCFG(r);
  r.ISDNCOUNT = 0;
  r.LINECOUNT = 0;

  r.RUNDATE = r.CLOCK.Now();
  const timer::ClockReading& d = r.RUNDATE;
  const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
  r.OFIL.EndLine();
  r.OFIL.Put(" nvet v");
  r.OFIL.Put(VERSION);
  r.OFIL.Put(' ');
  r.OFIL.Put(kMonths[month - 1]);
  r.OFIL.Put(' ');
  r.OFIL.Put(std::to_string(d.day));
  r.OFIL.Put(", ");
  r.OFIL.Put(std::to_string(d.year));
  r.OFIL.Put(' ');
  r.OFIL.Put(std::to_string(d.hour));
  r.OFIL.Put(':');
  r.OFIL.Put(pcstring::LEFTPADCH(std::to_string(d.minute), '0', 2));
  r.OFIL.Put('.');
  r.OFIL.Put(pcstring::LEFTPADCH(std::to_string(d.second), '0', 2));
  r.OFIL.Line(CREDIT);
  r.OFIL.EndLine();
  r.OFIL.Put(" using nodelist   : ");
  r.OFIL.Line(r.NDLNAME);
  r.OFIL.Put(" using config     : ");
  r.OFIL.Line(r.CFGNAME);

  Setting(r, " ascii check      : ", r.CHECKASCII);
  Setting(r, " phone check      : ", r.CHECKPHONE);
  Setting(r, " full host check  : ", r.NEEDALLDUPE);
  Setting(r, " count report     : ", r.KEEPCOUNT);
  Setting(r, " case sensitivity : ", r.CASESENSITIVE);
  r.CON.Put(" reading line #   : ");
  r.CON.Flush();
}

void MainLoop(RunState& r) {
  r.SHORTEST.reserve(256);
  r.LONGEST.reserve(256);
  r.FLAGSTR.reserve(256);
  while (!r.NDLFIL->AtEnd()) {
    ResetEntry(r);
    READALINE(r);
    WRITEENTRYERRORS(r);
  }
  r.CON.Flush();
  r.NDLFIL.reset();
  WRITELENGTHREPORT(r);
  WRITENONDUPEREPORT(r);
  WRITECOUNTREPORTS(r);
  WRITEERRORREPORT(r);
  WRITEELAPSED(r);
}

}  // namespace

int RunNvet(const std::vector<std::string>& args, RunIo& io) {
  ReportChannel report(io.report);
  ConsoleChannel console(io.console, io.report.IsTerminal() && io.console.IsTerminal() ? &report : nullptr);
  const bool tty = console.IsTerminal();
  const auto write_console = [&console](std::string_view s) {
    console.Put(s);
    console.Flush();
  };
  int status = 0;
  try {
    auto r = std::make_unique<RunState>(report, console, io.clock, io.hash_seed ? *io.hash_seed : DrawHashSeed());
    if (io.straightforward) {
      r->STRAIGHTFORWARD = true;
      for (NumberTable* t : {&r->ZONES, &r->REGIONS, &r->HOSTS, &r->HUBS, &r->NODES}) t->MakeStraightforward();
      r->NODUPE.straightforward = true;
    }
    r->WATCH.CLOCKON(io.clock);
    if (io.break_fd >= 0) asmmisc::BREAKOFF(io.break_fd);
    asmmisc::CURSOROFF(tty, write_console);
    try {
      StartUp(*r, args);
      MainLoop(*r);
    } catch (const Halt& h) {
      status = h.exit_code;
    }
    report.Flush();
  } catch (const IoError& e) {
    console.DetachReport();
    console.Line(e.message);
    status = 1;
  } catch (const std::bad_alloc&) {
    console.DetachReport();
    console.Line(" error - out of memory");
    status = 1;
  }
  console.DetachReport();
  asmmisc::CURSORON(tty, write_console);
  console.Flush();
  if (io.break_fd >= 0) asmmisc::BREAKON();
  return status;
}

}  // namespace nvet
