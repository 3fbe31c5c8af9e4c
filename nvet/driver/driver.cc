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
#include "nvet/io/input_file.h"
#include "nvet/io/list_copy.h"
#include "nvet/io/nodediff.h"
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

// The files of a run beyond the nodelist's reader: the nodelist and nodediff
// as given, and the copy of the checked list (--apply, --write).
struct ListFiles {
  std::string apply;        // the nodediff's name; empty without --apply
  std::string write;        // where the copy goes; empty without --write
  std::unique_ptr<InputFile> list;
  std::unique_ptr<InputFile> diff;
  std::unique_ptr<ListCopy> copy;
  // The list's reader must be read to its end after the loop: an archive
  // member (for its checks) or a list that is copied.
  bool read_to_end = false;
};

// A failure stop in the form of the nodelist-not-found line, on the report
// and the console.
[[noreturn]] void FailureStop(RunState& r, std::string_view words) {
  std::string line = " nvet v";
  line += VERSION;
  line += " error - ";
  line += words;
  r.CON.Line(line);
  r.CON.Flush();
  r.OFIL.Line(line);
  CLEANHALT(1);
}

// --apply FILE, --apply=FILE, --write PATH, --write=PATH. Answers the
// parameters they take, which are then no nodelist.
std::vector<bool> ReadListOptions(RunState& r, ListFiles& files) {
  std::vector<bool> taken(r.PARAMS.size(), false);
  for (std::size_t i = 0; i < r.PARAMS.size(); ++i) {
    const std::string& p = r.PARAMS[i];
    for (const auto& [option, value] : {std::pair{"--apply", &files.apply}, std::pair{"--write", &files.write}}) {
      const std::string_view o = option;
      if (p.compare(0, o.size(), o) != 0) continue;
      if (p.size() > o.size() && p[o.size()] == '=') {
        *value = p.substr(o.size() + 1);
      } else if (p.size() == o.size() && i + 1 < r.PARAMS.size() && r.PARAMS[i + 1][0] != '-') {
        taken[i + 1] = true;
        *value = r.PARAMS[++i];
      } else if (p.size() != o.size()) {
        continue;
      }
      if (value->empty()) {
        FailureStop(r, std::string("option '") + option + "' needs a file name");
      }
      taken[i] = true;
    }
  }
  return taken;
}

void Setting(RunState& r, std::string_view label, bool on) {
  const std::string line = std::string(label) + (on ? "on" : "off");
  r.CON.Line(line);
  r.CON.Flush();
  r.OFIL.Line(line);
}

void ReadCommandLine(RunState& r, const std::vector<std::string>& args, ListFiles& files) {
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
  const std::vector<bool> taken = ReadListOptions(r, files);
  for (std::size_t i = 0; i < r.PARAMS.size(); ++i) {
    if (taken[i]) continue;
    const std::string& p = r.PARAMS[i];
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

// Opens the nodelist (and the nodediff, checked against it before anything
// else is read) and gives the run its reader; answers the name the run shows.
std::string OpenList(RunState& r, ListFiles& files) {
  std::string why;
  files.list = InputFile::Open(r.NDLNAME, "nodelist", &why);
  if (!files.list) {
    if (why != "not found") FailureStop(r, "nodelist '" + r.NDLNAME + "' " + why);
    r.OFIL.Put(" nvet v");
    r.OFIL.Put(VERSION);
    r.OFIL.Put(" error - nodelist '");
    r.OFIL.Put(r.NDLNAME);
    r.OFIL.Line("' not found");
    CLEANHALT(1);
  }
  InputFile& list = *files.list;
  const std::string list_name = "nodelist '" + list.ShownName() + "'";
  const auto read = [&r, &why](InputFile& f, const std::string& kind) {
    std::unique_ptr<ByteSource> s = f.Read(&why);
    if (!s) FailureStop(r, kind + " '" + f.ShownName() + "' " + why);
    return s;
  };
  std::unique_ptr<ByteSource> source;
  std::string shown = list.ShownName();
  if (files.apply.empty()) {
    r.NDLMEMBER = list.member();
    source = read(list, "nodelist");
    files.read_to_end = !list.plain();
  } else {
    files.diff = InputFile::Open(files.apply, "nodediff", &why);
    if (!files.diff) FailureStop(r, "nodediff '" + files.apply + "' " + why);
    InputFile& diff = *files.diff;
    const std::string diff_name = "nodediff '" + diff.ShownName() + "'";
    shown += " + " + diff.ShownName();
    // First the whole rebuilt list is made and checked, then made again for
    // the run: a nodediff that does not fit stops the run before any report.
    try {
      NodediffSource check(read(list, "nodelist"), read(diff, "nodediff"), list_name, diff_name);
      std::unique_ptr<char[]> buf(new char[std::size_t{1} << 16]);
      while (check.Read(buf.get(), std::size_t{1} << 16) > 0) {
      }
    } catch (const InputError& e) {
      FailureStop(r, e.text);
    }
    source = std::make_unique<NodediffSource>(read(list, "nodelist"), read(diff, "nodediff"), list_name,
                                              diff_name);
    files.read_to_end = true;
  }
  if (!files.write.empty()) {
    files.copy = ListCopy::Create(files.write, &why);
    if (!files.copy) FailureStop(r, "cannot write '" + files.write + "': " + why);
    source = files.copy->Tee(std::move(source));
    files.read_to_end = true;
  }
  r.NDLFIL = std::make_unique<LineReader>(std::move(source));
  return shown;
}

void StartUp(RunState& r, const std::vector<std::string>& args, ListFiles& files) {
  ReadCommandLine(r, args, files);
  const std::string shown = OpenList(r, files);
  r.CON.Put(" nvet version     : ");
  r.CON.Line(VERSION);
  r.CON.Put(" using nodelist   : ");
  r.CON.Line(shown);
  r.CON.Flush();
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
  r.OFIL.Line(shown);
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

void MainLoop(RunState& r, ListFiles& files) {
  r.SHORTEST.reserve(256);
  r.LONGEST.reserve(256);
  r.FLAGSTR.reserve(256);
  while (!r.NDLFIL->AtEnd()) {
    ResetEntry(r);
    READALINE(r);
    WRITEENTRYERRORS(r);
  }
  r.CON.Flush();
  if (files.read_to_end) r.NDLFIL->ReadToEnd();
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
    auto r = std::make_unique<RunState>(report, console, io.clock);
    if (io.straightforward) {
      r->STRAIGHTFORWARD = true;
      for (NumberTable* t : {&r->ZONES, &r->REGIONS, &r->HOSTS, &r->HUBS, &r->NODES}) t->MakeStraightforward();
      r->NODUPE.straightforward = true;
    }
    r->WATCH.CLOCKON(io.clock);
    if (io.break_fd >= 0) asmmisc::BREAKOFF(io.break_fd);
    asmmisc::CURSOROFF(tty, write_console);
    ListFiles files;
    try {
      try {
        StartUp(*r, args, files);
        MainLoop(*r, files);
      } catch (const InputError& e) {
        // An archive found damaged, a rebuilt list gone wrong, a full disk
        // under the copy: the run stops where it is.
        r->CON.EndLine();
        FailureStop(*r, e.text);
      }
    } catch (const Halt& h) {
      status = h.exit_code;
    }
    // The copy takes its name only after a run that ended well.
    if (files.copy && status == 0) {
      std::string why;
      if (!files.copy->Commit(&why)) {
        try {
          FailureStop(*r, "cannot write '" + files.copy->path() + "': " + why);
        } catch (const Halt& h) {
          status = h.exit_code;
        }
      }
    }
    files.copy.reset();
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
