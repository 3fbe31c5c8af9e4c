#include "nvet/driver/driver.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <new>

#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "asmmisc/cursor.h"
#include "nvet/check/checker.h"
#include "nvet/check/fts_run.h"
#include "nvet/config/config_index.h"
#include "nvet/config/readcfg.h"
#include "nvet/core/halt.h"
#include "nvet/core/keyed_hash.h"
#include "nvet/driver/command_line.h"
#include "nvet/driver/fts_worker.h"
#include "nvet/core/options.h"
#include "nvet/core/totals.h"
#include "nvet/io/files.h"
#include "nvet/io/input_file.h"
#include "nvet/io/linereader.h"
#include "nvet/io/list_copy.h"
#include "nvet/io/nodediff.h"
#include "nvet/io/source_fork.h"
#include "nvet/report/closing.h"
#include "nvet/report/html_sink.h"
#include "nvet/report/json_lines.h"
#include "nvet/report/text_report.h"
#include "pcstring/pcstring.h"

namespace nvet {

std::string_view InstalledDataDir() { return NVET_DATADIR; }

namespace {

// The usage text. An option's lines stand with the switches, in the order
// of the switch names.
void HELP(TextOut& o) {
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
  o.Line(" Switch '--apply path/nodediff' will apply the nodediff to the nodelist");
  o.Line(indent + "(last week's) and check the list it makes.");
  o.Line(" Switch '--fts' will also check the rules of the nodelist standards");
  o.Line(indent + "FTS-5000 and FTS-5001. Default is OFF.");
  o.Line(" Switch '--help' (or '?') will show this text.");
  o.Line(" Switch '--html=FILE' will also write the run as an HTML page to FILE.");
  o.Line(" Switch '--json[=FILE]' will write JSON Lines (one finding a line) to");
  o.Line(indent + "FILE; without FILE (or with '-') on standard");
  o.Line(indent + "output in place of the report.");
  o.Line(" Switch '--line-numbers' will begin each Flag Report line with the");
  o.Line(indent + "number of the nodelist line it is about.");
  o.Line(" Switch '--strict' will end with status 2 when errors were found.");
  o.Line(" Switch '--version' will show the version.");
  o.Line(" Switch '--write path/list' will keep a copy of the checked list.");
  o.EndLine();
  o.Line(" A nodelist of '-' is read from standard input.");
  o.Line(" A nodelist or nodediff may be archived or compressed (NODELIST.Z62,");
  o.Line(" .gz, ...): it is read in place.");
  o.Line(" Switches/Parameters are neither case nor order sensitive.");
  o.EndLine();
  o.Line(" See sample " + installed + " for config explanation.");
}

// A file the run writes, closed when it is dropped.
struct OutputFile {
  explicit OutputFile(int fd, std::string what) : sink(fd), channel(sink, std::size_t{1} << 16, std::move(what)) {}
  ~OutputFile() { ::close(sink.fd()); }
  FdSink sink;
  ReportChannel channel;
};

// The channels and sinks of a run.
struct Output {
  ReportChannel& report;
  ConsoleChannel& console;
  std::unique_ptr<TextReport> text;  // null when JSON takes its place
  std::unique_ptr<OutputFile> json_file;
  std::unique_ptr<JsonLines> json;
  // --html: the page's file and its sink.
  std::unique_ptr<WrittenFile> html_file;
  std::unique_ptr<HtmlSink> html;
  std::vector<FindingSink*> sinks;
  bool json_on_standard_output = false;  // known once the command line has been read
};

// The input that `name` is (the same file under any name): "nodelist",
// "nodediff", "configuration", or empty for none. An output file of the run
// must be none of them: it is emptied before they are read.
std::string_view InputNamed(const Options& o, const std::string& name) {
  if (o.NDLNAME != "-" && SameFile(name, o.NDLNAME)) return "nodelist";
  if (!o.apply.empty() && o.apply != "-" && SameFile(name, o.apply)) return "nodediff";
  if (SameFile(name, o.CFGNAME)) return "configuration";
  return {};
}

// Opens the JSON Lines file of --json=FILE (made anew).
std::unique_ptr<OutputFile> OpenJsonFile(const Options& o, ConsoleChannel& console) {
  const std::string& name = o.json_file;
  const std::string_view input = InputNamed(o, name);
  const int fd = input.empty() ? ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
  if (fd < 0) {
    const std::string why = input.empty() ? std::string(std::strerror(errno)) : "it is the " + std::string(input);
    console.Line(" error - cannot write JSON Lines to '" + name + "': " + why);
    console.Flush();
    CLEANHALT(1);
  }
  return std::make_unique<OutputFile>(fd, "JSON Lines to '" + name + "'");
}

// Creates the HTML page's file before the nodelist is read, so that a name
// that cannot be written stops the run at once.
void OpenHtmlPage(const Options& o, Output& out) {
  if (o.html_file.empty()) return;
  out.html_file = std::make_unique<WrittenFile>();
  out.html = std::make_unique<HtmlSink>(*out.html_file, o.html_file);
  if (const std::string_view input = InputNamed(o, o.html_file); !input.empty()) {
    out.html->Failed("it is the " + std::string(input));
  } else if (!out.html_file->Create(o.html_file)) {
    out.html->Failed(out.html_file->reason());
  }
  if (!out.html->failure().empty()) {
    out.console.Line(out.html->failure());
    out.console.Flush();
    CLEANHALT(1);
  }
  out.sinks.push_back(out.html.get());
}

// The page is written: a write or the closing of its file that failed is a
// failure stop.
void CloseHtmlPage(Output& out) {
  if (!out.html) return;
  if (out.html->failure().empty() && !out.html_file->Close()) out.html->Failed(out.html_file->reason());
  if (out.html->failure().empty()) return;
  out.console.Line(out.html->failure());
  out.console.Flush();
  CLEANHALT(1);
}

void Setting(Output& out, std::string_view label, bool on) {
  out.console.Put(label);
  out.console.Line(on ? "on" : "off");
  out.console.Flush();
  if (out.text) out.text->Setting(label, on);
}

// A failure stop: " nvet v2.7 error - " and `words`, on the console and on
// the report (unless JSON takes the report's place on standard output).
[[noreturn]] void FailureStop(Output& out, std::string_view words) {
  const std::string line = std::string(" nvet v") + std::string(VERSION) + " error - " + std::string(words);
  out.console.Line(line);
  out.console.Flush();
  // Standard output holds nothing but JSON when JSON goes there.
  if (!out.json_on_standard_output) out.report.Line(line);
  CLEANHALT(1);
}

void ByteOrderMarkSkipped(Output& out, std::string_view name) {
  out.console.Put(" warning - byte order mark at the start of '");
  out.console.Put(name);
  out.console.Line("' skipped");
  out.console.Flush();
}

// The files of a run besides the nodelist's reader: the nodelist and the
// nodediff as given, and the copy of the checked list.
struct ListFiles {
  std::unique_ptr<InputFile> list;
  std::unique_ptr<InputFile> diff;
  std::unique_ptr<ListCopy> copy;
  // The reader is read to its very end after the loop: an archive member
  // (so that its checks are made) or a list that is copied.
  bool read_to_end = false;
  // With the standards' checks on a thread of their own: that thread's
  // source of the bytes (the second side of the reader's source, forked),
  // and how lines end in them.
  std::unique_ptr<ByteSource> alongside;
  std::shared_ptr<SourceFork> fork;
  bool lf_ends_lines = false;
};

// Opens `name` ("-": standard input) as a nodelist or nodediff (`kind`);
// stops the run when it cannot.
std::unique_ptr<InputFile> OpenInput(const std::string& name, const std::string& kind, Output& out,
                                     const std::vector<std::string>& warnings, int stdin_fd) {
  OpenedFile opened;
  if (name == "-") {
    opened.fd = ::fcntl(stdin_fd, F_DUPFD_CLOEXEC, 0);
    if (opened.fd < 0) {
      opened.failure = OpenedFile::Failure::kUnreadable;
      opened.reason = std::strerror(errno);
    }
  } else {
    opened = OpenForReading(name);
  }
  std::string why;
  std::unique_ptr<InputFile> f;
  switch (opened.failure) {
    case OpenedFile::Failure::kNone:
      f = InputFile::FromFd(opened.fd, name, kind, &why);
      break;
    case OpenedFile::Failure::kDirectory:
      why = "is a directory";
      break;
    case OpenedFile::Failure::kUnreadable:
      why = "cannot be read: " + opened.reason;
      break;
    case OpenedFile::Failure::kNotFound:
      why = "not found";
      break;
  }
  if (!f) {
    for (const std::string& w : warnings) out.console.Line(w);
    FailureStop(out, kind + " '" + name + "' " + why);
  }
  return f;
}

// Opens the nodelist, and with --apply the nodediff, which is checked
// against it before anything else is read; with --write the copy. Fills in
// the names the run shows and checks.
// `fork`: the bytes go to a second reader as well (files.alongside).
std::unique_ptr<LineReader> OpenNodelist(Options& o, Output& out, const std::vector<std::string>& warnings,
                                         int stdin_fd, bool fork, ListFiles& files) {
  files.list = OpenInput(o.NDLNAME, "nodelist", out, warnings, stdin_fd);
  InputFile& list = *files.list;
  const auto read = [&out, &warnings](InputFile& f, const std::string& kind) {
    std::string why;
    std::unique_ptr<ByteSource> s = f.Read(&why);
    if (!s) {
      for (const std::string& w : warnings) out.console.Line(w);
      FailureStop(out, kind + " '" + f.ShownName() + "' " + why);
    }
    return s;
  };
  std::unique_ptr<ByteSource> source;
  o.shown_name = list.ShownName();
  if (o.apply.empty()) {
    if (!list.plain()) o.checked_name = list.member();
    source = read(list, "nodelist");
    files.read_to_end = !list.plain();
  } else {
    files.diff = OpenInput(o.apply, "nodediff", out, warnings, stdin_fd);
    InputFile& diff = *files.diff;
    o.shown_name += " + " + diff.ShownName();
    o.checked_name = diff.plain() ? diff.path() : diff.member();
    const std::string list_name = "nodelist '" + list.ShownName() + "'";
    const std::string diff_name = "nodediff '" + diff.ShownName() + "'";
    // The whole rebuilt list is made and checked first, then made again for
    // the run: a nodediff that does not fit stops the run before any report.
    try {
      NodediffSource check(read(list, "nodelist"), read(diff, "nodediff"), list_name, diff_name);
      std::unique_ptr<char[]> buf(new char[std::size_t{1} << 16]);
      while (check.Read(buf.get(), std::size_t{1} << 16) > 0) {
      }
    } catch (const InputError& e) {
      for (const std::string& w : warnings) out.console.Line(w);
      FailureStop(out, e.text);
    }
    source = std::make_unique<NodediffSource>(read(list, "nodelist"), read(diff, "nodediff"), list_name,
                                              diff_name);
    files.read_to_end = true;
  }
  if (!o.write.empty()) {
    std::string why;
    files.copy = ListCopy::Create(o.write, &why);
    if (!files.copy) {
      for (const std::string& w : warnings) out.console.Line(w);
      FailureStop(out, "cannot write '" + o.write + "': " + why);
    }
    source = files.copy->Tee(std::move(source));
    files.read_to_end = true;
  }
  out.console.Put(" nvet version     : ");
  out.console.Line(VERSION);
  for (const std::string& w : warnings) out.console.Line(w);
  out.console.Put(" using nodelist   : ");
  out.console.Line(o.ShownName());
  out.console.Flush();
  if (fork) {
    // Read ahead only where reading never waits for bytes to come.
    const std::size_t ahead = o.apply.empty() && list.regular() ? 2 : 0;
    files.fork = std::make_shared<SourceFork>(std::move(source), std::size_t{1} << 16, ahead);
    source = files.fork->MainSide();
    files.alongside = files.fork->SecondSide();
  }
  auto in = std::make_unique<LineReader>(std::move(source));
  if (in->SkipByteOrderMark()) ByteOrderMarkSkipped(out, o.ShownName());
  if (in->LooksLikeUnixLineEnds()) {
    in->SetLineEnds(LineReader::LineEnds::kAny);
    files.lf_ends_lines = true;
  }
  ConsoleChannel& console = out.console;
  in->SetBeforeRead([&console] { console.Flush(); });
  return in;
}

// Reads the configuration CFGNAME; `searched`, when not null, are the places
// tried to find one (none of them was there when CFGNAME is not found).
void ReadConfiguration(const Options& o, Output& out, ConfigTables& tables,
                       const std::vector<std::string>* searched) {
  out.console.Put(" using config     : ");
  out.console.Line(o.CFGNAME);
  out.console.Flush();
  const ConfigError error = READCFG(o.CFGNAME, o.CASESENSITIVE, tables, /*whole_values=*/o.FTS);
  if (error.byte_order_mark) ByteOrderMarkSkipped(out, o.CFGNAME);
  switch (error.what) {
    case ConfigError::What::kNone:
      return;
    case ConfigError::What::kNotFound:
      out.console.Put(" error - config file '");
      out.console.Put(o.CFGNAME);
      out.console.Line("' not found");
      if (searched != nullptr) {
        out.console.Put(" looked in: ");
        for (std::size_t i = 0; i < searched->size(); ++i) {
          if (i > 0) out.console.Put(", ");
          out.console.Put((*searched)[i]);
        }
        out.console.EndLine();
      }
      break;
    case ConfigError::What::kBadLine:
      out.console.Put(" error in ");
      out.console.Put(o.CFGNAME);
      out.console.Put(" line ");
      out.console.Put(std::to_string(error.line));
      out.console.EndLine();
      break;
    case ConfigError::What::kReadFailed:
      out.console.Line(error.message);
      break;
  }
  out.console.Flush();
  CLEANHALT(1);
}

// Every configuration row with its count.
std::vector<CountRow> Rows(const std::vector<std::string>& names, const std::vector<Count>& counts) {
  std::vector<CountRow> rows;
  for (std::size_t i = 0; i < names.size(); ++i) rows.push_back(CountRow{names[i], {}, counts[i]});
  return rows;
}

// The run from the command line to the elapsed time; answers the exit status
// of a run that was not stopped.
int Run(const RunIo& io, Output& out, timer::Stopwatch& watch, const std::vector<std::string>& args,
        ListFiles& files) {
  timer::Clock& clock = io.clock;
  const CommandLine cl = ReadCommandLine(args);
  if (cl.usage) {
    HELP(out.report);
    CLEANHALT(0);
  }
  if (cl.version) {
    out.report.Put("nvet ");
    out.report.Line(VERSION);
    CLEANHALT(0);
  }
  if (!cl.error.empty()) {
    out.console.Line(cl.error);
    out.console.Flush();
    CLEANHALT(1);
  }
  Options o = cl.options;
  out.json_on_standard_output = o.JsonOnStandardOutput();
  // Without -c the first of the configuration places that is there.
  const bool search = o.CFGNAME.empty();
  if (search) {
    o.CFGNAME = "nvet.cfg";
    for (const std::string& place : io.config_places) {
      if (FileIsThere(place)) {
        o.CFGNAME = place;
        break;
      }
    }
  }
  // The table mode is chosen here and nowhere else.
  o.mode = io.straightforward ? TableMode::kPlainScan : TableMode::kIndexed;
  // --fts: the standards' checks run on a thread of their own where that
  // pays; their findings are the same either way.
  const bool fts_thread = o.FTS && io.fts_thread.value_or(FtsThreadPays());
  std::unique_ptr<LineReader> nodelist = OpenNodelist(o, out, cl.warnings, io.stdin_fd, fts_thread, files);
  const HashKey key(io.hash_seed ? *io.hash_seed : DrawHashSeed());
  // The thread starts at once: it needs nothing of the configuration.
  // When the text report is the only sink, the thread makes its rows of
  // the standards' findings too.
  const bool fts_rows = !o.json && o.html_file.empty() && !o.line_numbers;
  std::unique_ptr<FtsWorker> worker;
  if (files.alongside) {
    try {
      worker = std::make_unique<FtsWorker>(std::move(files.alongside), files.fork, files.lf_ends_lines,
                                           o.CheckedName(), key, fts_rows);
    } catch (const std::system_error&) {
      // No thread to be had: the checks run on this one, the main side of
      // the fork reads on alone.
      files.fork->StopSecond();
    }
  }
  ConfigTables tables;
  ReadConfiguration(o, out, tables, search ? &io.config_places : nullptr);

  // The parts of the run.
  const ConfigIndex index(tables, o.mode, key);
  Totals totals;
  totals.SizeCounts(tables.VALID.size(), tables.EXCL.size(), tables.SPEEDS.size());
  FlagMemory memory(index, o.mode, key, /*all_matches=*/o.KEEPCOUNT);
  Hierarchy hierarchy(key, o.mode);
  Entry entry;
  entry.FLAGSTR.reserve(256);
  totals.SHORTEST.reserve(256);
  totals.LONGEST.reserve(256);
  Checker checker(o, index, memory, hierarchy, totals, entry);

  if (!o.JsonOnStandardOutput()) {
    out.text = std::make_unique<TextReport>(out.report, o.line_numbers);
    out.sinks.push_back(out.text.get());
  }
  if (o.json) {
    TextOut* target = &out.report;
    if (!o.json_file.empty()) {
      out.json_file = OpenJsonFile(o, out.console);
      target = &out.json_file->channel;
    }
    out.json = std::make_unique<JsonLines>(*target);
    out.sinks.push_back(out.json.get());
  }
  OpenHtmlPage(o, out);

  const RunHeader header{o, clock.Now()};
  for (FindingSink* s : out.sinks) s->Begin(header);
  Setting(out, " ascii check      : ", o.CHECKASCII);
  Setting(out, " phone check      : ", o.CHECKPHONE);
  Setting(out, " full host check  : ", o.NEEDALLDUPE);
  Setting(out, " count report     : ", o.KEEPCOUNT);
  Setting(out, " case sensitivity : ", o.CASESENSITIVE);
  if (o.FTS) Setting(out, " fts rules        : ", true);
  out.console.Put(" reading line #   : ");
  out.console.Flush();

  // --fts: the standards' checks see every line whole.
  // The checker keeps views of the lines until the reader's buffer is
  // refilled.
  // When the text report is the only sink, it takes the standards' findings
  // of an entry in their compact form; the other sinks take them full.
  std::unique_ptr<FtsRun> fts;
  const bool fts_compact = o.FTS && out.sinks.size() == 1 && out.sinks[0] == out.text.get();
  if (worker) {
    nodelist->SetBeforeRefill([&checker] { checker.KeepLineTexts(); });
  } else if (o.FTS) {
    fts = std::make_unique<FtsRun>(o.CheckedName(), key, !fts_compact);
    nodelist->KeepWholeLines();
    nodelist->SetBeforeRefill([f = fts.get(), &checker] {
      checker.KeepLineTexts();
      f->BufferEnds();
    });
  } else {
    nodelist->SetBeforeRefill([&checker] { checker.KeepLineTexts(); });
  }
  // On a terminal the counter shows every line; elsewhere (a log file) only
  // the last count is written, once the reading ends.
  const bool live = out.console.IsTerminal();
  LineCounter progress;
  std::atomic<std::int64_t> lines_read{0};
  Count lines = 0;
  if (io.break_fd >= 0) asmmisc::SetBreakCount(&lines_read);
  // The first line (its date and day number) for the HTML page.
  std::string first_line;
  bool want_first_line = out.html != nullptr;
  // Whether a line is shown or kept besides being checked: the HTML page's
  // first line, the live counter.
  const bool extras = want_first_line || live;
  if (!fts && !worker && !extras) {
    // Nothing but the checks: the checker reads on by itself up to each
    // entry with findings.
    while (checker.CheckLines(*nodelist, lines_read, lines)) {
      const std::span<const Finding> findings = checker.findings();
      totals.TakeEntry(findings);
      for (FindingSink* s : out.sinks) s->EntryFindings(findings);
    }
  } else if (worker && fts_rows && !extras) {
    // The same with the standards' rows from the thread: the checker stops
    // at each entry with findings of its own and at each line the thread
    // may have rows of.
    while (checker.CheckLines(*nodelist, lines_read, lines, worker->NextAsked(lines + 1))) {
      const std::span<const Finding> classic = checker.findings();
      const std::string_view rows = worker->Rows(totals.LINECOUNT);
      if (!classic.empty() || !rows.empty()) {
        if (!classic.empty()) totals.TakeEntry(classic);
        out.text->EntryRows(classic, rows);
      }
    }
  }
  while (!nodelist->AtEnd()) {
    if (fts) fts->BeforeLine(*nodelist, totals.LINECOUNT);
    const std::string_view line = nodelist->ReadLine();
    lines_read.store(++lines, std::memory_order_relaxed);
    if (extras) {
      if (want_first_line) {
        first_line = line;
        want_first_line = false;
      }
      if (live) {
        out.console.Put(progress.Next());
        out.console.FlushPaced();
      }
    }
    const LineMarks& marks = nodelist->Marks();
    checker.CheckLine(line, marks);
    if (fts) {
      fts->Line(*nodelist, totals.LINECOUNT, entry, memory);
      if (fts_compact) {
        const std::span<const Finding> classic = checker.findings();
        if (!classic.empty() || fts->HasEntryFindings()) {
          if (!classic.empty()) totals.TakeEntry(classic);
          out.text->EntryFindings(classic, fts->EntryFindings(totals.LINECOUNT));
        }
        continue;
      }
    } else if (worker) {
      if (fts_rows) {
        const std::span<const Finding> classic = checker.findings();
        const std::string_view rows = worker->Rows(totals.LINECOUNT);
        if (!classic.empty() || !rows.empty()) {
          if (!classic.empty()) totals.TakeEntry(classic);
          out.text->EntryRows(classic, rows);
        }
        continue;
      }
      const FtsEntryFindings standards = worker->Line(totals.LINECOUNT);
      if (fts_compact) {
        const std::span<const Finding> classic = checker.findings();
        if (!classic.empty() || !standards.items.empty()) {
          if (!classic.empty()) totals.TakeEntry(classic);
          out.text->EntryFindings(classic, standards);
        }
        continue;
      }
      for (const FtsFinding& f : standards.items) {
        entry.findings.Add(f.kind, standards.line, standards.address, standards.sysop).detail = f.text();
      }
    }
    const std::span<const Finding> findings = checker.findings();
    if (findings.empty()) continue;
    totals.TakeEntry(findings);
    for (FindingSink* s : out.sinks) s->EntryFindings(findings);
  }
  checker.Finish();
  if (worker) worker->Join();
  const LineReader::Rest rest = nodelist->ReadRest();
  const std::uint64_t unread = rest.other;
  std::span<const Finding> file_findings;
  if (fts || worker) {
    FtsRun& standards = worker ? worker->run() : *fts;
    const LineReader::LineEnd last_end = worker ? worker->last_end() : nodelist->last_end();
    file_findings = standards.Finish(rest, totals.LINECOUNT, last_end);
    nodelist->SetBeforeRefill([&checker] { checker.KeepLineTexts(); });
    totals.TakeFile(file_findings);
    totals.TakeFtsCounts(standards.EntryCounts());
  }
  const bool had_bytes = nodelist->AnyByte();
  if (files.read_to_end) nodelist->ReadToEnd();
  if (io.break_fd >= 0) asmmisc::SetBreakCount(nullptr);
  if (!live && lines > 0) {
    out.console.PutRight(lines, 6);
    out.console.Put("\b\b\b\b\b\b");
  }
  out.console.Flush();
  nodelist.reset();

  for (FindingSink* s : out.sinks) s->FileFindings(file_findings);
  hierarchy.NODUPE.ForEachHost([&totals](const Finding& host) { totals.TakeNonDupeHost(host); });
  std::vector<CountRow> valid, speeds, exclusive;
  if (o.KEEPCOUNT) {
    valid = Rows(tables.VALID, totals.VALIDCOUNT);
    speeds = Rows(tables.SPEEDS, totals.SPEEDCOUNT);
    for (std::size_t i = 0; i < tables.EXCL.size(); ++i) {
      exclusive.push_back(CountRow{tables.EXCL[i].first, tables.EXCL[i].second, totals.EXCLCOUNT[i]});
    }
  }
  const Summary summary{o, totals, hierarchy.NODUPE, valid, speeds, exclusive, first_line};
  for (FindingSink* s : out.sinks) s->End(summary);

  out.console.EndLine();
  if (unread > 0) {
    out.console.Line(" warning - " + std::to_string(unread) + " bytes after the end-of-file mark not read");
  }
  if (had_bytes && totals.NODECOUNT == 0) out.console.Line(" warning - no entries read");
  watch.CLOCKOFF(clock);
  const std::string elapsed = ElapsedText(watch);
  out.console.Put(" elapsed time     | ");
  out.console.Line(elapsed);
  out.console.Flush();
  for (FindingSink* s : out.sinks) s->Elapsed(elapsed);
  if (out.json_file) out.json_file->channel.Flush();
  CloseHtmlPage(out);
  // --strict: a run that reported an error-level finding ends with 2.
  return o.strict && totals.Errors() > 0 ? 2 : 0;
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
    Output out{report, console, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
    timer::Stopwatch watch;
    watch.CLOCKON(io.clock);
    if (io.break_fd >= 0) asmmisc::BREAKOFF(io.break_fd);
    asmmisc::CURSOROFF(tty, write_console);
    ListFiles files;
    try {
      try {
        status = Run(io, out, watch, args, files);
      } catch (const InputError& e) {
        // An archive found damaged while it is read, a rebuilt list gone
        // wrong, a full disk under the copy: the run stops where it is.
        console.EndLine();
        FailureStop(out, e.text);
      }
    } catch (const Halt& h) {
      status = h.exit_code;
    }
    // The copy takes its name only after a run that ended well.
    if (files.copy && (status == 0 || status == 2)) {
      std::string why;
      if (!files.copy->Commit(&why)) {
        try {
          FailureStop(out, "cannot write '" + files.copy->path() + "': " + why);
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
