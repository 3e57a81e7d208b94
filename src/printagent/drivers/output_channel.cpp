#include "printagent/drivers/output_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/atomic_file.h"
#include "port/device_port.h"
#include "port/paths.h"
#include "port/print_queue.h"
#include "port/serial_port.h"
#include "port/spill_file.h"
#include "port/tempfile.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/fax_commands.h"
#include "printagent/drivers/job_prologue.h"
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_path.h"
#include "printagent/drivers/pdf_writer.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "runtime/cmdline.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

// A device gets its bytes, and shows a failure to take them, after at most 4 KiB, as a
// slow printer behind a time-out needs; files, queues and commands take 64 KiB a send.
constexpr std::size_t kDeviceBuffer = 4096;
constexpr std::size_t kBulkBuffer = 65536;
// The preparation text goes to its temporary file a MiB a send: the page cache takes a
// large write in large pieces of memory (folios), and each piece costs the file system
// about as much to make, to read back and to free as a small one, so a large job's
// 70 MB and more of text cost far fewer of them than in sends of 64 KiB.
constexpr std::size_t kPreparationBuffer = std::size_t{1} << 20;
constexpr std::size_t kMaxPortName = 263;
constexpr std::size_t kMaxDocName = 31;

// kPreparation: the PDF preparation file, this process's own (see Port::prep).
enum class SinkKind { kNone, kQueue, kFile, kPreparation, kDevice, kCommand };

// The port: one per process, opened once per job.
struct Port {
  std::string name;
  SinkKind kind = SinkKind::kNone;
  std::unique_ptr<port::PrintQueueJob> queue;
  std::optional<port::AtomicFile> file;
  // The PDF preparation text, held in memory and, past kHeldPreparation, in a temporary
  // file; read back when the job ends. The file is never renamed over a name nor cut:
  // either would make the file system write out a file that is removed a moment later.
  std::optional<port::SpillFile> prep;
  // A unique name chosen for this job's file: no file holds it until the commit links the
  // finished file there (never over another file), so a job that fails leaves none.
  std::string uniqueFile;
  port::DevicePort device;
  int timeoutMs = 0;  // device write time-out constant; 0 none
  // Left uninitialised: a job smaller than a send touches only the pages it fills.
  std::unique_ptr<char[]> buffer;
  std::size_t bufferSize = 0;
  std::size_t capacity = kDeviceBuffer;  // the size of a send
  std::size_t used = 0;
  // False for the PDF preparation file: this process reads it back and removes it, so a
  // crash loses nothing an fsync would have kept.
  bool durable = true;
  bool preparation = false;  // the file is the PDF preparation file, not the output
};

struct Channel {
  Port port;
  port::CommandPipe command;
  std::string commandName;  // its program, for the messages
  bool commandOpen = false;
  bool windowsOpen = false;  // the Windows printer's document is open
  bool failed = false;     // sticky: the job's output has failed
  bool abandoned = false;  // the job failed: do not commit
  // A failed file has said which file and why, in place of message 8 about the device;
  // the status stays -8, which the merge engine takes for a failed output.
  int fileStatus = 0;
  std::string openError;   // why the last file could not be made
  PortCounters counters;
};

Channel& Ch() {
  static Channel c;
  return c;
}

void TrimRight(std::string& s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
}

// A file that cannot be written is named with the system's reason; the preparation file
// of a PDF is this process's own, not the output the job was given.
void ReportFileFailure(const Port& p, int error) {
  Channel& c = Ch();
  if (c.fileStatus != 0) return;
  c.fileStatus = p.preparation ? -276 : -275;
  // The preparation text's file, or the one it would have had when it could not be made.
  const std::string name = p.file ? p.file->target() : p.prep ? p.prep->Name() : p.name;
  MsgReportStr2(c.fileStatus, name.c_str(), std::strerror(error));
}

// A queue step that failed: the spool file is named with the system's reason, as the
// other files of the output are; the server's refusals say which step, with its text (a
// job the queue did not take names the queue and the scheduler's reason). What is said
// stands for the output's failure: no "output device" message follows it. The message
// said (the spool file's 279 even when said before).
int ReportQueueFailure(const port::QueueError& error, const std::string& queue) {
  Channel& c = Ch();
  if (error.step == port::QueueStep::kSpoolFile) {
    if (c.fileStatus != 0) return -279;
    c.fileStatus = -279;
    MsgReportStr2(c.fileStatus, error.file.c_str(), error.text.c_str());
    return -279;
  }
  int said = -3019;
  switch (error.step) {
    case port::QueueStep::kStartDocument: said = -3014; break;
    case port::QueueStep::kStartPage: said = -3017; break;
    case port::QueueStep::kWrite: said = -3020; break;
    case port::QueueStep::kEndPage: said = -3018; break;
    default: break;
  }
  if (c.fileStatus == 0) c.fileStatus = said;
  if (said == -3014) {
    std::string reason = error.text;
    TrimRight(reason);
    MsgReportStr2(said, queue.c_str(), reason.c_str());
    return said;
  }
  MsgReport(said);
  ReportSystemError(error.text);
  return said;
}

// Sends n bytes to the sink; false after reporting why.
bool Send(Port& p, const char* bytes, std::size_t n) {
  Channel& c = Ch();
  std::string error;
  bool ok = false;
  switch (p.kind) {
    case SinkKind::kQueue: {
      port::QueueError qe;
      ok = p.queue && p.queue->Write(bytes, n, qe);
      if (!ok) ReportQueueFailure(qe, p.name);
      break;
    }
    case SinkKind::kFile:
      ok = p.file && p.file->Write(std::string_view(bytes, n));
      if (!ok) ReportFileFailure(p, p.file ? p.file->error() : EBADF);
      break;
    case SinkKind::kPreparation:
      ok = p.prep && p.prep->Write(std::string_view(bytes, n));
      if (!ok) ReportFileFailure(p, p.prep ? errno : EBADF);
      break;
    case SinkKind::kDevice: {
      // A per-byte allowance on top of the constant, as slow printers need.
      const int timeout = p.timeoutMs > 0 ? p.timeoutMs + static_cast<int>(std::min<std::size_t>(n, 1 << 20)) : 0;
      ok = p.device.Write(bytes, n, timeout, error);
      break;
    }
    case SinkKind::kCommand:
      ok = c.command.Write(bytes, n, error);
      if (!ok) {
        MsgReportStr2(-278, c.commandName.c_str(), error.c_str());
        error.clear();
      }
      break;
    case SinkKind::kNone:
      error = "the output is not open";
      break;
  }
  ++c.counters.sends;
  if (ok) c.counters.bytes += n;
  if (!ok) ReportSystemError(error);
  return ok;
}

bool SendBuffered(Port& p) {
  if (p.used == 0) return true;
  const std::size_t n = p.used;
  p.used = 0;
  return Send(p, p.buffer.get(), n);
}

// Buffers n bytes, or with flush sends what is buffered. Bytes of a buffer's size or more
// go out at once behind what waits, so the buffer never grows. n or -1.
int PortBufferWrite(const void* bytes, std::size_t n, bool flush) {
  Channel& c = Ch();
  Port& p = c.port;
  if (c.failed) return -1;
  if ((flush || n > p.capacity - p.used) && !SendBuffered(p)) {
    c.failed = true;
    return -1;
  }
  if (bytes == nullptr || n == 0) return static_cast<int>(n);
  if (n >= p.capacity) {
    if (!Send(p, static_cast<const char*>(bytes), n)) {
      c.failed = true;
      return -1;
    }
  } else {
    if (p.bufferSize < p.capacity) {
      std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(p.capacity);
      std::copy_n(p.buffer.get(), p.used, bigger.get());
      p.buffer = std::move(bigger);
      p.bufferSize = p.capacity;
    }
    std::copy_n(static_cast<const char*>(bytes), n, p.buffer.get() + p.used);
    p.used += n;
  }
  return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

// Forgets the sink and frees its buffer, ready for the next open.
void ResetPort(Port& p) {
  p.kind = SinkKind::kNone;
  p.buffer.reset();
  p.bufferSize = 0;
  p.capacity = kDeviceBuffer;
  p.used = 0;
  p.durable = true;
  p.preparation = false;
}

// The device file configured for a port name, from [Ports] of the INI file.
std::string DeviceFileFor(const std::string& name) {
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ProfileGetString("Ports", upper, "");
}

bool ConfigureComPort(const std::string& name, Port& p) {
  const MergeOptions& a = Job().active;
  if (a.CommPortSetup != 1 || !StrEqualNoCase(std::string_view(name).substr(0, 3), "COM")) return true;
  port::SerialSettings s;
  const CommPortSettings& o = a.commPortSettings;
  if (o.baudRate > 0) s.baudRate = o.baudRate;
  if (o.dataBits > 0) s.dataBits = o.dataBits;
  s.parity = o.parity >= 0 && o.parity <= 2 ? o.parity : 0;
  s.stopBits = o.stopBits >= 1 && o.stopBits <= 3 ? o.stopBits : 1;
  port::SerialSettings applied;
  std::string error;
  if (!port::ApplySerialSettings(p.device.fd(), s, applied, error)) {
    ReportSystemError(error);
    return false;
  }
  return true;
}

int PortOpenFile(const std::string& name) {
  Port& p = Ch().port;
  ResetPort(p);
  std::string error;
  if (IsDeviceName(name)) {
    const std::string device = DeviceFileFor(name);
    if (device.empty()) {
      ReportSystemError("no device file is configured for " + name + " in [Ports]");
      return 0;
    }
    if (!p.device.Open(device, error)) {
      ReportSystemError(error);
      return 0;
    }
    const int timeout = ProfileGetInt("Printer", "Timeout", 10000);
    p.timeoutMs = timeout > 0 ? timeout : 0;
    p.kind = SinkKind::kDevice;
    p.capacity = kDeviceBuffer;
    if (!ConfigureComPort(name, p)) {
      p.device.Close(error);
      p.kind = SinkKind::kNone;
      return 0;
    }
    return 1;
  }
  // A unique name was made where the output goes already. A name refused has said why.
  const std::string mapped = port::MapPath(name);
  const bool fresh = !p.uniqueFile.empty() && port::MapPath(p.uniqueFile) == mapped;
  const std::optional<std::string> where = fresh ? mapped : OutputFilePath(mapped, &Ch().fileStatus);
  if (!where) return 0;
  const std::string& path = *where;
  if (port::IsSpecialFile(path)) {
    if (!p.device.Open(path, error)) {
      ReportSystemError(error);
      return 0;
    }
    p.timeoutMs = 0;
    p.kind = SinkKind::kDevice;
    p.capacity = kDeviceBuffer;
    return 1;
  }
  p.file.reset();
  if (std::optional<port::AtomicFile> f = fresh ? port::AtomicFile::OpenNew(path) : port::AtomicFile::Open(path))
    p.file.emplace(std::move(*f));
  if (!p.file) {
    Ch().openError = std::strerror(errno);
    return 0;
  }
  p.kind = SinkKind::kFile;
  p.capacity = kBulkBuffer;
  return 1;
}

// The PDF preparation text: held, or written where its file is made, never synced.
int PortOpenPreparation() {
  Port& p = Ch().port;
  ResetPort(p);
  p.prep.emplace("", "QVM", kHeldPreparation);
  p.name = p.prep->Name();
  p.kind = SinkKind::kPreparation;
  p.capacity = kPreparationBuffer;
  p.durable = false;
  p.preparation = true;
  return 1;
}

// libcups is loaded by the first queue a job uses; 0 after saying why it could not be.
int ReportSpoolerLibraryMissing(const port::QueueError& error) {
  Ch().fileStatus = -3042;
  MsgReportStr2(-3042, error.library.c_str(), error.text.c_str());
  return 0;
}

int PortOpenQueue(const std::string& printer, const std::string& documentName, bool report) {
  Port& p = Ch().port;
  port::QueueError error;
  p.queue = port::PrintQueueJob::Open(printer, documentName, error);
  if (p.queue) {
    ResetPort(p);
    p.kind = SinkKind::kQueue;
    p.capacity = kBulkBuffer;
    return 1;
  }
  // Each reason said here stands for the job: the port's general "Unable to open" is not
  // said after it (ReportPortOpenFailure), since the job's answer is the last thing said.
  Channel& c = Ch();
  if (error.step == port::QueueStep::kLoadLibrary) return ReportSpoolerLibraryMissing(error);
  if (error.step != port::QueueStep::kOpenPrinter) {
    ReportQueueFailure(error, printer);
    return 0;
  }
  if (!report) return 0;
  c.fileStatus = -3015;
  MsgReportStr(-3015, printer.c_str());
  ReportSystemError(error.text);
  return 0;
}

// A name the scheduler could hold as a queue: no path separators, blanks or '#'.
bool CouldBeQueueName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\ #\t") == std::string::npos;
}

// A port that did not open: the reason, unless a queue's spool file that could not be made
// has been named with its own.
void ReportPortOpenFailure(const std::string& name) {
  const Channel& c = Ch();
  if (c.fileStatus != 0) return;
  if (c.openError.empty())
    MsgReportStr(-2, name.c_str());
  else
    MsgReportStr2(-275, name.c_str(), c.openError.c_str());
}

// The response names the file the port made for name where the job named name: the
// output directory's, not the name as the job gave it.
void NoteOutputFileOpened(const std::string& name) {
  JobState& j = Job();
  const Port& p = Ch().port;
  if (p.kind == SinkKind::kFile && p.file && j.OutputFileName == name) j.OutputFileName = p.file->target();
}

// "command,p": the command of an output location that names one, else empty.
std::string CommandOf(const std::string& outloc) {
  if (outloc.size() < 2 || outloc[outloc.size() - 2] != ',' || (outloc.back() != 'p' && outloc.back() != 'P')) return {};
  return outloc.substr(0, outloc.size() - 2);
}

// Commands come only from the INI file or the command line, never from the data: false
// after refusing one that a job card or a form gave.
bool CommandAllowed(const std::string& command) {
  const JobState& j = Job();
  if (IsUnsetText(j.form.outloc) && IsUnsetText(j.job.outloc)) return true;
  MsgReportStr(-2, command.c_str());
  ReportSystemError("an output command may not come from a job card");
  return false;
}

int CommandDestination(std::string command, OutputHandle& handle) {
  JobState& j = Job();
  Channel& c = Ch();
  if (!CommandAllowed(command)) return 0;
  if (!IsUnsetText(j.QueueOptions)) command += " " + *j.QueueOptions;
  std::vector<std::string> argv;
  std::string error;
  if (CmdLineSplit(command, argv) < 0 || argv.empty()) {
    MsgReportStr(-2, command.c_str());
    return 0;
  }
  if (!c.command.Start(argv, error)) {
    MsgReportStr(-2, command.c_str());
    ReportSystemError(error);
    return 0;
  }
  c.commandOpen = true;
  c.commandName = argv[0];
  ResetPort(c.port);
  c.port.kind = SinkKind::kCommand;
  c.port.capacity = kBulkBuffer;
  handle = static_cast<OutputHandle>(c.command.fd());
  return 1;
}

}  // namespace

void ReportSystemError(const std::string& text) {
  std::string t = text;
  TrimRight(t);
  if (!t.empty()) MsgReportStr(-400, t.c_str());
}

PortCounters GetPortCounters() { return Ch().counters; }

bool IsDeviceName(const std::string& name) {
  if (name.size() == 3) return StrEqualNoCase(name, "PRN") || StrEqualNoCase(name, "EPT");
  if (name.size() != 4 || !std::isdigit(static_cast<unsigned char>(name[3]))) return false;
  const std::string_view head = std::string_view(name).substr(0, 3);
  return StrEqualNoCase(head, "LPT") || StrEqualNoCase(head, "COM");
}

int PortStripQueueSuffix(std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash + 1 >= name.size()) return 0;
  if (name[slash + 1] != 'Q' && name[slash + 1] != 'q') return 0;
  if (slash + 2 < name.size() && !std::isspace(static_cast<unsigned char>(name[slash + 2]))) return 0;
  name.resize(slash);
  return 1;
}

std::string PortSpoolDocName() {
  TextHolder text = ProfileGetString("Windows", "SpoolFileName", "");
  if (text->size() > 127) text->resize(127);
  if (!text->empty()) SubstituteVars(text);
  std::string name = text.value_or("");
  if (name.empty()) name = PathGetBaseName(Job().mdfname.value_or(""));
  if (name.size() > kMaxDocName) name.resize(kMaxDocName);
  return name;
}

bool PortMayOpenQueue(const std::string& name) {
  std::string queue = name.substr(0, kMaxPortName);
  return PortStripQueueSuffix(queue) != 0 || (!IsDeviceName(queue) && CouldBeQueueName(queue));
}

int PortOpen(const std::string& name) {
  Channel& c = Ch();
  Port& p = c.port;
  p.name = name.substr(0, kMaxPortName);
  p.kind = SinkKind::kNone;
  const std::string doc = PortSpoolDocName();
  std::string queue = p.name;
  if (PortStripQueueSuffix(queue)) return PortOpenQueue(queue, doc, true);
  const bool couldBeQueue = !IsDeviceName(p.name) && CouldBeQueueName(p.name);
  if (couldBeQueue) {
    // Without the spooler library, or with a scheduler this machine is pointed at that
    // cannot be asked, the name cannot be told from a queue's: the job fails, naming
    // the queue and the scheduler's reason, rather than write a printer's output into a
    // file of that name.
    port::QueueError error;
    if (port::PrintQueueExists(p.name, &error)) return PortOpenQueue(p.name, doc, true);
    if (error.step == port::QueueStep::kLoadLibrary) return ReportSpoolerLibraryMissing(error);
    if (!error.noSuchPrinter && port::PrintServerConfigured()) {
      c.fileStatus = -3043;
      MsgReportStr2(c.fileStatus, p.name.c_str(), error.text.c_str());
      return 0;
    }
  }
  const int opened = PortOpenFile(p.name);
  // A name a queue could have became a file: the log says which, since the job's author
  // may have meant a queue.
  if (opened == 1 && couldBeQueue) MsgReportStr2(-3046, p.name.c_str(), OpenOutputFile().c_str());
  return opened;
}

int PortWrite(const void* bytes, std::size_t n) { return PortBufferWrite(bytes, n, false); }

int PortClose() {
  Channel& c = Ch();
  Port& p = c.port;
  int result = 1;
  // An abandoned file or queued job is dropped whole; a device still gets every byte the
  // job wrote before it failed.
  const bool dropped = c.abandoned && (p.kind == SinkKind::kFile || p.kind == SinkKind::kQueue);
  if (!c.failed && !dropped && PortBufferWrite(nullptr, 0, true) < 0) result = 0;
  const bool keep = result == 1 && !c.failed && !c.abandoned;
  std::string error;
  switch (p.kind) {
    case SinkKind::kQueue: {
      port::QueueError qe;
      if (keep && !p.queue->Finish(qe)) {
        ReportQueueFailure(qe, p.name);
        result = 0;
      }
      p.queue.reset();  // an unfinished job leaves nothing on the server, nor its spool file
      break;
    }
    case SinkKind::kFile:
      if (keep) BeforeLastLink(*p.file);
      if (keep && !p.file->Commit(p.durable)) {
        ReportFileFailure(p, p.file->error());
        // A failed job leaves no output: not one whose directory could not be synced.
        p.file->Withdraw();
        result = 0;
      } else if (keep) {
        NoteCommittedOutputFile(p.file->target());
      }
      p.file.reset();  // an uncommitted file leaves no trace
      break;
    case SinkKind::kPreparation:
      // Kept for the PDF pass, whose job end drops it; a dropped one goes at once. The
      // last bytes reach its file, if it has one, here, where a failure names it.
      if (keep && !p.prep->Flush()) {
        ReportFileFailure(p, errno);
        result = 0;
      } else if (keep) {
        Drivers().pdfPrep.emplace(std::move(*p.prep));
      }
      p.prep.reset();
      break;
    case SinkKind::kDevice:
      if (!p.device.Close(error)) {
        ReportSystemError(error);
        result = 0;
      }
      break;
    case SinkKind::kCommand:
    case SinkKind::kNone:
      break;
  }
  ResetPort(p);
  p.uniqueFile.clear();
  return c.failed ? 0 : result;
}

int JobOutputWrite(const void* bytes, std::size_t n) {
  Channel& c = Ch();
  if (c.failed) return -8;
  if (n == 0) return 0;
  Port& p = c.port;
  if (p.kind == SinkKind::kNone) return 0;
  // Nearly every write is a command or a line of text that fits the buffer's room: it is
  // copied in here, as PortBufferWrite would copy it, without the calls down to it.
  if (bytes != nullptr && p.bufferSize >= p.capacity && n < p.capacity && n <= p.capacity - p.used) {
    std::memcpy(p.buffer.get() + p.used, bytes, n);
    p.used += n;
    return 0;
  }
  if (PortWrite(bytes, n) < 0) {
    if (c.port.kind != SinkKind::kCommand && c.fileStatus == 0) MsgReport(-8);
    return -8;
  }
  return 0;
}

char* JobOutputRoom(std::size_t n) {
  Channel& c = Ch();
  Port& p = c.port;
  // The conditions of JobOutputWrite's own copy, so that bytes made here go out as the
  // same bytes written there would.
  if (c.failed || p.kind == SinkKind::kNone || p.bufferSize < p.capacity || n >= p.capacity || n > p.capacity - p.used)
    return nullptr;
  return p.buffer.get() + p.used;
}

void JobOutputCommit(std::size_t n) { Ch().port.used += n; }

bool JobOutputFailed() { return Ch().failed; }

void AbandonOutputDestination() { Ch().abandoned = true; }

namespace {
std::vector<std::string>& Committed() {
  static std::vector<std::string> files;
  return files;
}
}  // namespace

const std::vector<std::string>& CommittedOutputFiles() { return Committed(); }
void NoteCommittedOutputFile(const std::string& path) { Committed().push_back(path); }
void ForgetCommittedOutputFiles() { Committed().clear(); }

namespace {
BeforeLastLinkHook g_beforeLastLink = nullptr;
}  // namespace

void SetBeforeLastLink(BeforeLastLinkHook hook) { g_beforeLastLink = hook; }

void BeforeLastLink(const port::AtomicFile& file) {
  struct stat st {};
  if (g_beforeLastLink && ::fstat(file.fd(), &st) == 0) g_beforeLastLink(file.target(), st.st_dev, st.st_ino);
}

bool OutputDestinationAbandoned() { return Ch().abandoned; }

std::string OpenOutputFile() {
  const Port& p = Ch().port;
  return p.kind == SinkKind::kFile && p.file ? p.file->target() : std::string();
}

int OpenOutputDestination(OutputHandle& handle) {
  JobState& j = Job();
  Channel& c = Ch();
  c.failed = false;
  c.abandoned = false;
  c.commandOpen = false;
  c.fileStatus = 0;
  c.openError.clear();
  if (IsWindowsLanguage(j.OutputLanguage)) {
    const std::string name = IsUnsetText(j.active.outloc) ? std::string() : *j.active.outloc;
    if (::OpenWindowsPrinter(name.c_str()) == -99) {
      handle = kOutputClosed;
      MsgReportStr(-2, name.empty() ? "$Windows" : name.c_str());
      return 0;
    }
    c.windowsOpen = true;
    handle = kOutputViaPort;
    return 1;
  }
  std::string outloc = j.active.outloc.value_or("");
  std::string name;
  // Command destination: "command,p". A PDF is made whole first (the writer patches what
  // it wrote) and goes to the command at the end of its pass.
  const std::string command = CommandOf(outloc);
  if (!command.empty() && j.OutputLanguage != kLangPDF) return CommandDestination(command, handle);
  if (!command.empty() && !CommandAllowed(command)) return 0;
  Drivers().pdfCommand = command.empty() ? std::string() : outloc;
  // Unique file: "dir,u[.ext]".
  const std::size_t comma = command.empty() ? outloc.rfind(',') : std::string::npos;
  if (comma != std::string::npos && comma + 1 < outloc.size() &&
      (outloc[comma + 1] == 'u' || outloc[comma + 1] == 'U')) {
    const std::optional<std::string> where = OutputFilePath(port::MapPath(outloc.substr(0, comma)));
    if (!where) return 0;
    const std::string& dir = *where;
    const std::size_t dot = outloc.find('.', comma);
    const std::string ext = dot != std::string::npos ? outloc.substr(dot + 1)
                            : (j.deviceFlags & kFlagFaxMode) != 0 ? "fx" : "tmp";
    const std::string prefix = j.active.TempPrefix.size() >= 2 ? j.active.TempPrefix : "qv";
    std::optional<std::string> unique = FileChooseUniqueName(dir, prefix.c_str(), ext.c_str());
    if (!unique) {
      MsgReportStr2(-275, (dir + "/" + prefix + "*." + ext).c_str(), std::strerror(errno));
      return 0;
    }
    j.active.outloc = *unique;
    j.OutputFileName = *unique;
    name = *unique;
    c.port.uniqueFile = *unique;
  } else if (command.empty()) {
    name = outloc;
  }
  if (j.OutputLanguage == kLangPDF) {
    // The job's output is the preparation text; the PDF pass writes the PDF at its end.
    Drivers().pdfPrep.reset();
    // No file holds the unique name until the pass links the PDF there.
    Drivers().pdfUniqueFile = c.port.uniqueFile;
    if (!c.port.uniqueFile.empty()) {
      j.OutputFileName = c.port.uniqueFile;
    } else if (!name.empty()) {
      // A name the port takes (PortSendFile) is resolved there, once the scheduler has
      // said it is no queue; the PDF writer makes any other file itself, where it goes.
      std::optional<std::string> where = name;
      if (!PortMayOpenQueue(name)) where = OutputFilePath(port::MapPath(name));
      if (!where) {
        handle = kOutputClosed;
        return 0;
      }
      j.OutputFileName = *where;
    }
    c.port.uniqueFile.clear();
    handle = PortOpenPreparation() ? kOutputViaPort : kOutputClosed;
    j.Winspool = 0;
  } else {
    if (name.empty()) name = IsUnsetText(j.mdf.outloc) ? "LPT1" : *j.mdf.outloc;
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (!IsDeviceName(name)) j.Winspool = 0;
    if (IsUnsetText(j.OutputFileName) && !IsDeviceName(name)) j.OutputFileName = name;
    const std::string unique = c.port.uniqueFile;
    handle = PortOpen(name) ? kOutputViaPort : kOutputClosed;
    if (handle == kOutputClosed) {
      ReportPortOpenFailure(name);
      return 0;
    }
    NoteOutputFileOpened(name);
    c.port.uniqueFile = unique;
  }
  if (!IsUnsetText(j.active.outmst)) MstRead(*j.active.outmst);
  return 1;
}

namespace {

int CloseOutputNow() {
  JobState& j = Job();
  Channel& c = Ch();
  int result = 0;
  if (c.commandOpen) {
    // The command takes every byte the job wrote, also when the job failed, before the
    // close waits for it to end.
    if (!c.failed) PortBufferWrite(nullptr, 0, true);
    std::string error;
    const bool ok = c.command.Close(error);
    c.commandOpen = false;
    ResetPort(c.port);
    j.outputstream = kOutputClosed;
    if (!ok || c.failed) {
      // The command's own failure is what its reader needs, not the device's.
      if (!ok)
        MsgReportStr2(-278, c.commandName.c_str(), error.c_str());
      else
        MsgReport(-8);
      return -8;
    }
    return 0;
  }
  if (c.windowsOpen) {
    c.windowsOpen = false;
    ::GDICloseDocument();
    if (winprint::Printer().closeResult != 0) result = -99;
  }
  if (c.port.kind != SinkKind::kNone) {
    const bool failedBefore = c.failed;
    if (PortClose() == 0 && !c.abandoned) {
      if (!failedBefore && c.fileStatus == 0) MsgReport(-8);
      result = -8;
    }
  }
  j.outputstream = kOutputClosed;
  return result;
}

}  // namespace

int CloseOutputDestination() {
  Channel& c = Ch();
  // The fax trailer goes to the output still open: the attachment in attachment mode.
  if (Job().outputstream != kOutputClosed && FaxTrailerDue()) WriteFaxTrailer();
  // So do the PostScript document's trailer comments.
  int trailer = 0;
  if (Job().outputstream != kOutputClosed) {
    trailer = WriteDscTrailer();
  } else {
    Drivers().dscTrailer.clear();
    Drivers().dscHeaderSent = false;
  }
  const int closed = CloseOutputNow();
  const int result = closed != 0 ? closed : trailer;
  const int fax = FinishFaxOutput(result == 0 && !c.abandoned && !c.failed);
  return result != 0 ? result : fax;
}

bool PortSendFile(const std::string& name, int fd, const std::string& fileName) {
  Channel& c = Ch();
  c.failed = false;
  c.abandoned = false;
  c.fileStatus = 0;
  c.openError.clear();
  if (const std::string command = CommandOf(name); !command.empty()) {
    OutputHandle handle = kOutputClosed;
    if (!CommandDestination(command, handle)) return false;
  } else if (!PortOpen(name)) {
    ReportPortOpenFailure(name);
    return false;
  } else {
    NoteOutputFileOpened(name);
  }
  // The file goes a send at a time: JobOutputWrite passes bytes of a send's size on at once.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBulkBuffer);
  off_t offset = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.get(), kBulkBuffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      MsgReportStr2(-277, fileName.c_str(), std::strerror(errno));
      ok = false;
      break;
    }
    if (n == 0) break;
    if (JobOutputWrite(buffer.get(), static_cast<std::size_t>(n)) != 0) {
      ok = false;
      break;
    }
    offset += n;
  }
  // A file or a queued job that did not get all of it is dropped whole at the close.
  if (!ok) AbandonOutputDestination();
  return CloseOutputNow() == 0 && ok;
}

}  // namespace drivers
