// The output channel: where a job's bytes go, and the port writer beneath it.
//
// OpenOutputDestination chooses the destination from the output location (outloc):
//   "cmd args,p"      a command started with an argument vector (no shell); the output is
//                     its standard input. Only from the INI file or the command line.
//   "dir,u[.ext]"     a new file with a unique name in dir, which no file holds: the
//                     finished file is linked there, never over another file (the
//                     job fails instead); outloc becomes that name. A relative dir is
//                     taken as a file's name is (below).
//   "name/Q"          the CUPS print queue name; a missing queue is an error.
//   "LPTn" "COMn" "PRN" "EPT" (one trailing ':' dropped)
//                     a device file named in the INI's [Ports] section; COM ports take the
//                     serial settings of CommPortSettings when CommPortSetup is on.
//   anything else     a CUPS queue of that name when the scheduler has one, else a file:
//                     a relative name is taken under [Paths] OutputPath (output_path.h).
// An empty location is the form's own, else "LPT1". PDF output goes to the preparation
// text first (the PDF writer makes the final file): held in memory up to
// kHeldPreparation bytes, past them in a file "QVMxxxxxx" of the temporary directory. A
// finished PDF for a name that could be a queue, or for a command, is sent through the
// port (PortSendFile), which tells a queue from a file as it does for every other
// language.
//
// Files are written to a temporary file beside the target and renamed into place when
// the job ends well; a failed job leaves no file under the final name. An existing
// device or FIFO named as a file is written in place.
//
// Lifecycle of the port: closed -> PortOpen -> (PortWrite)* -> PortClose -> closed.
// Writes collect in one buffer per destination, 4 KiB for a device, 64 KiB for a file, a
// queue or a command and 1 MiB for the preparation text, sent when the next bytes do not
// fit and at the close; bytes of the buffer's size or more are sent at once behind what
// waits. The close sends what is left before it waits for the queue or the command, and
// before the PDF writer reads its preparation file back. A failed job still sends what it
// wrote to a device or a command (they show what the job did before it failed); its file
// and its queued job are dropped whole. A failed send is sticky: the job's output has
// failed, every later write fails at once without writing, and the close reports the
// failure.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "port/atomic_file.h"
#include "printagent/drivers/driver_services.h"

namespace drivers {

// The preparation text a PDF job holds in memory before it goes to a file: a job of a
// hundred pages or so makes none, where a file would cost more than the job; a large one
// holds no more than this while it is written.
inline constexpr std::size_t kHeldPreparation = std::size_t{1} << 20;

// 1 open (handle set: kOutputViaPort, or the command stream), 0 failed (message -2
// reported).
int OpenOutputDestination(OutputHandle& handle);
// Ends the output: the fax trailer, then the command, queue, device or file is closed
// (a file is committed unless the output was abandoned). 0, -8 (close failed, message
// -8) or -99.
int CloseOutputDestination();
// The job failed: the close that follows discards a file output rather than committing
// it, and cancels a queued job.
void AbandonOutputDestination();
// True once the job's output was abandoned, until the next open.
bool OutputDestinationAbandoned();
// The file the open output is written to, by the name it gets at the close (a plain name
// resolved under the output directory); empty when the output is no file.
std::string OpenOutputFile();
// The files the job's output was committed to (output files, PDF files), in order; the
// list starts empty with each job (ForgetCommittedOutputFiles).
const std::vector<std::string>& CommittedOutputFiles();
void NoteCommittedOutputFile(const std::string& path);
void ForgetCommittedOutputFiles();
// What the job's end does just before the commit that links its last output file at its
// name (the job's answer, runtime/response.h RspWriteBeforeLink): set by the job's end
// around its last output, null otherwise. BeforeLastLink calls it with the file's name
// and identity.
using BeforeLastLinkHook = void (*)(const std::string& target, unsigned long long device, unsigned long long inode);
void SetBeforeLastLink(BeforeLastLinkHook hook);
void BeforeLastLink(const port::AtomicFile& file);

// The job's output stream writer: n bytes to the open destination. 0, or -8 after
// reporting message -8 when the destination failed (then, and after any earlier
// failure, nothing is written). With no destination open the bytes are dropped: 0.
int JobOutputWrite(const void* bytes, std::size_t n);
// Room for up to n bytes made in place at the end of the port's buffer, where
// JobOutputWrite would copy n bytes without sending anything first; null when it would do
// more (the buffer is full, not yet made or the bytes too many), has failed or no
// destination is open. JobOutputCommit(k) then takes the first k bytes made there (k <= n).
char* JobOutputRoom(std::size_t n);
void JobOutputCommit(std::size_t n);
// True once a write or the close of the destination failed in this job.
bool JobOutputFailed();

// The port writer.
int PortOpen(const std::string& name);            // nonzero on success
int PortWrite(const void* bytes, std::size_t n);  // n, or -1
int PortClose();                                  // 1, or 0 when the flush or end failed
// 1 when name ends in "/Q" (or "/q", then the end or white space), which is cut off.
int PortStripQueueSuffix(std::string& name);
// Whether PortOpen would ask the scheduler for name as a print queue: it carries the
// queue suffix, or it is a name a queue can have and no device name.
bool PortMayOpenQueue(const std::string& name);
// A finished file (a PDF the writer made in a temporary file, fileName in messages) sent
// from its start to the destination name as a job's own bytes go there: opened with
// PortOpen (a print queue, else a file of that name), or a command's standard input for
// "command,p", written and closed. True when it arrived; false after reporting why.
bool PortSendFile(const std::string& name, int fd, const std::string& fileName);
// The document name of a queued job: [Windows] SpoolFileName substituted, else the
// compiled form's base name; at most 31 characters.
std::string PortSpoolDocName();
// LPTn, COMn (n one digit), PRN or EPT, compared without case.
bool IsDeviceName(const std::string& name);
// Reports message -400 with a system text, trailing white space removed; nothing for an
// empty text.
void ReportSystemError(const std::string& text);

// Bytes sent to the sink so far and the number of sends (benchmarks).
struct PortCounters {
  uint64_t bytes = 0;
  uint64_t sends = 0;
};
PortCounters GetPortCounters();

}  // namespace drivers
