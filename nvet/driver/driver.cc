#include "nvet/driver/driver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>

#include "asmmisc/cursor.h"
#include "nvet/check/check.h"
#include "nvet/check/fts_run.h"
#include "nvet/config/readcfg.h"
#include "nvet/core/halt.h"
#include "nvet/driver/command_line.h"
#include "nvet/io/files.h"
#include "nvet/config/run_state.h"
#include "nvet/report/closing.h"
#include "nvet/check/listing.h"
#include "pcstring/pcstring.h"

namespace nvet {

std::string_view InstalledDataDir() { return NVET_DATADIR; }

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The usage text. An option's lines stand with the switches, in the order
// of the switch names.
void HELP(RunState& r) {
  TextOut& o = r.OFIL;
  const std::string indent(30, ' ');
  const std::string installed = std::string(InstalledDataDir()) + "/nvet.cfg";
  o.EndLine();
  o.Put(" nvet v");
  o.Put(VERSION);
  o.Line(CREDIT);
  o.EndLine();
  o.Line(" usage - nvet [-switch] [-switch] path/nodelist [> capture file]");
  o.EndLine();
  o.Line(" Switch '-a' will enable 'ASCII range checking'. Default is OFF.");
  o.Line(" Switch '-c path/config' will look for an alternate Config file.");
  o.Line(indent + "Default is the first found of ./nvet.cfg,");
  o.Line(indent + "$XDG_CONFIG_HOME/nvet/nvet.cfg (without it");
  o.Line(indent + "~/.config/nvet/nvet.cfg), /etc/nvet/nvet.cfg");
  o.Line(indent + "and " + installed + ".");
  o.Line(" Switch '-h' will enable 'full Host dupe checking'. Default is OFF.");
  o.Line(" Switch '-k' will enable Keep count report. Default is OFF.");
  o.Line(" Switch '-p' will enable 'phone format' checking. Default is OFF.");
  o.Line(" Switch '-s' will enable 'case Sensitive' flag checking. Default is OFF.");
  o.Line(" Switch '--fts' will also check the rules of the nodelist standards");
  o.Line(indent + "FTS-5000 and FTS-5001. Default is OFF.");
  o.Line(" Switch '--help' (or '?') will show this text.");
  o.Line(" Switch '--version' will show the version.");
  o.EndLine();
  o.Line(" A nodelist of '-' is read from standard input.");
  o.Line(" Switches/Parameters are neither case nor order sensitive.");
  o.EndLine();
  o.Line(" See sample " + installed + " for config explanation.");
}

void Setting(RunState& r, std::string_view label, bool on) {
  const std::string line = std::string(label) + (on ? "on" : "off");
  r.CON.Line(line);
  r.CON.Flush();
  r.OFIL.Line(line);
}

// The nodelist error line, on the report and on the console.
[[noreturn]] void NodelistError(RunState& r, std::string_view what) {
  const std::string line = std::string(" nvet v") + std::string(VERSION) + " error - nodelist '" +
                           r.NDLNAME + "' " + std::string(what);
  r.CON.Line(line);
  r.CON.Flush();
  r.OFIL.Line(line);
  CLEANHALT(1);
}

void StartUp(RunState& r, const std::vector<std::string>& args, int stdin_fd) {
  const CommandLine cl = ReadCommandLine(args);
  if (cl.usage) {
    HELP(r);
    CLEANHALT(0);
  }
  if (cl.version) {
    r.OFIL.Put("nvet ");
    r.OFIL.Line(VERSION);
    CLEANHALT(0);
  }
  const Options& o = cl.options;
  r.NDLNAME = o.NDLNAME;
  r.CFGNAME = o.CFGNAME.empty() ? "nvet.cfg" : o.CFGNAME;
  r.CHECKASCII = o.CHECKASCII;
  r.CHECKPHONE = o.CHECKPHONE;
  r.NEEDALLDUPE = o.NEEDALLDUPE;
  r.KEEPCOUNT = o.KEEPCOUNT;
  r.CASESENSITIVE = o.CASESENSITIVE;
  r.FTS = o.FTS;

  OpenedFile nodelist;
  if (r.NDLNAME == "-") {
    nodelist.fd = ::fcntl(stdin_fd, F_DUPFD_CLOEXEC, 0);
    if (nodelist.fd < 0) {
      nodelist.failure = OpenedFile::Failure::kUnreadable;
      nodelist.reason = std::strerror(errno);
    }
  } else {
    nodelist = OpenForReading(r.NDLNAME);
  }
  if (nodelist.failure != OpenedFile::Failure::kNone) {
    for (const std::string& w : cl.warnings) r.CON.Line(w);
    switch (nodelist.failure) {
      case OpenedFile::Failure::kDirectory:
        NodelistError(r, "is a directory");
      case OpenedFile::Failure::kUnreadable:
        NodelistError(r, "cannot be read: " + nodelist.reason);
      default:
        NodelistError(r, "not found");
    }
  }
  r.CON.Put(" nvet version     : ");
  r.CON.Line(VERSION);
  for (const std::string& w : cl.warnings) r.CON.Line(w);
  r.CON.Put(" using nodelist   : ");
  r.CON.Line(r.NDLNAME);
  r.CON.Flush();
  r.NDLFIL = std::make_unique<LineReader>(nodelist.fd, "nodelist '" + r.NDLNAME + "'");
  if (r.NDLFIL->LooksLikeUnixLineEnds()) r.NDLFIL->SetLineEnds(LineReader::LineEnds::kAny);
  r.NDLFIL->SetBeforeRead([&r] { r.CON.Flush(); });
  if (r.FTS) r.NDLFIL->KeepWholeLines();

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
  if (r.FTS) Setting(r, " fts rules        : ", true);
  r.CON.Put(" reading line #   : ");
  r.CON.Flush();
}

void MainLoop(RunState& r) {
  r.SHORTEST.reserve(256);
  r.LONGEST.reserve(256);
  r.FLAGSTR.reserve(256);
  std::unique_ptr<FtsRun> fts;
  if (r.FTS) fts = std::make_unique<FtsRun>(r.NDLNAME);
  while (!r.NDLFIL->AtEnd()) {
    ResetEntry(r);
    if (fts) fts->BeforeLine(*r.NDLFIL, r.LINECOUNT);
    READALINE(r);
    WRITEENTRYERRORS(r);
    if (fts) {
      const FtsList& found = fts->Line(r.NDLFIL->WholeLine(), r.LINECOUNT);
      WRITEFTSLINES(r, found, fts->address(), fts->sysop());
    }
  }
  r.CON.Flush();
  if (fts) {
    const FtsList& file = fts->Finish(*r.NDLFIL, r.LINECOUNT);
    for (const FtsFinding& f : file.all()) ++r.FTSCOUNT[static_cast<std::size_t>(f.kind)];
    WRITEFTSFILEREPORT(r, file);
  }
  r.NDLFIL.reset();
  WRITELENGTHREPORT(r);
  WRITENONDUPEREPORT(r);
  WRITECOUNTREPORTS(r);
  WRITEERRORREPORT(r);
  if (r.FTS) WRITEFTSCOUNTS(r);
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
      StartUp(*r, args, io.stdin_fd);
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
