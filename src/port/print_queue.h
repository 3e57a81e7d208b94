// Print queues: raw jobs on a CUPS queue, standing in for the Windows spooler's raw
// printing (open printer, start document and page, write, end page and document).
//
// A PrintQueueJob is one job, raw (document format application/vnd.cups-raw) unless its
// options name a format. Its states: opened (Open found the queue and made the job's
// spool file), created (Create made the job on the server with its options, without a
// document yet; optional, Finish creates it when Create was not called), finished
// (Finish sent the spool file as its one document) or cancelled (Cancel, or dropping an
// unfinished job). Write puts bytes into the spool file in the first two states; Stopped
// asks the server whether a created job was cancelled or aborted there (by `cancel` or
// an operator), so that a host drawing pages learns it before it sends anything. The spool file is ours: every write to it
// is checked here, so a full or failing disk is told with the system's reason, which
// libcups would not give, and the server sees a job only once all of it is there. The
// spool file has no name from the moment it is made, so nothing of it is left behind,
// even by a process that is killed; dropping an unfinished job leaves nothing on the
// server either (a job that Finish began is cancelled).
//
// The server is the one libcups chooses: $CUPS_SERVER (a host or a local socket path),
// else the client configuration, else the local scheduler. libcups itself is loaded on
// the first call here (port/shared_library.h): a program that never prints to a queue
// never binds it, nor the TLS, Kerberos, Avahi and D-Bus libraries it brings.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace port {

// Why a queue step failed; the text is the server's own (cupsLastErrorString), or for
// kLoadLibrary the dynamic loader's, with library the name it was loaded by. kSpoolFile:
// the spool file could not be made, written or read back; file names it and
// systemError is the errno value.
enum class QueueStep {
  kLoadLibrary,
  kOpenPrinter,
  kSpoolFile,
  kStartDocument,
  kStartPage,
  kWrite,
  kEndPage,
  kEndDocument
};

struct QueueError {
  QueueStep step = QueueStep::kOpenPrinter;
  bool noSuchPrinter = false;  // the scheduler answered, and has no such queue
  int status = 0;              // the scheduler's IPP status, when it answered
  std::string text;
  std::string library;
  std::string file;
  int systemError = 0;
};

// What a job asks of the printer besides its bytes: the document's format (raw when
// empty) and IPP job attributes by name ("media", "media-source", "sides",
// "orientation-requested" ...), each sent as the text given.
struct JobOptions {
  std::string documentFormat;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// What a queue says of itself (cupsCopyDestInfo): its media with sizes and margins in
// hundredths of a millimetre, its input sources, document formats and defaults, and
// whether it collates copies (its multiple-document-handling-supported lists
// separate-documents-collated-copies).
struct QueueMedia {
  std::string name;
  int width = 0, length = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct QueueInfo {
  std::vector<QueueMedia> media;
  std::vector<std::string> sources;
  std::vector<std::string> formats;
  int xdpi = 0, ydpi = 0;  // printer-resolution-default; 0 without one
  std::string defaultMedia, defaultSource, defaultSides;
  bool collates = false;
};
bool QueryQueue(std::string_view printer, QueueInfo& info, QueueError& error);
// The name of the scheduler's default queue; empty (error filled) without one.
std::string DefaultQueueName(QueueError& error);

class PrintQueueJob {
 public:
  // A job titled documentName for queue printer, its spool file made in the temporary
  // directory. Nothing, with error filled, when the queue is unknown, the server cannot
  // be asked or the spool file cannot be made.
  static std::unique_ptr<PrintQueueJob> Open(std::string_view printer, std::string_view documentName,
                                             QueueError& error);
  // The same with a document format and job attributes, sent when Finish creates the job.
  static std::unique_ptr<PrintQueueJob> Open(std::string_view printer, std::string_view documentName,
                                             const JobOptions& options, QueueError& error);
  ~PrintQueueJob();  // cancels the job on the server unless Finish succeeded
  PrintQueueJob(const PrintQueueJob&) = delete;
  PrintQueueJob& operator=(const PrintQueueJob&) = delete;

  // Spools n bytes; false (error filled, step kSpoolFile) when the disk does not take them.
  bool Write(const void* bytes, std::size_t n, QueueError& error);
  // Creates the job on the server, with no document yet; true at once when it exists.
  // False (error filled, step kStartDocument) when the server refuses it.
  bool Create(QueueError& error);
  // Whether the created job is no longer waiting for its document on the server
  // (cancelled, aborted or gone). False with error filled when the server cannot be
  // asked; stopped is false for a job not created yet.
  bool Stopped(bool& stopped, QueueError& error);
  // Cancels the job on the server (when created); nothing of it prints.
  void Cancel();
  // Creates the job when Create did not, and sends it the spooled bytes; false (error
  // filled) when the job was cancelled, the spool file cannot be read back or the server
  // refuses a step.
  bool Finish(QueueError& error);
  int jobId() const;  // the server's id, once the job is created; else 0

  struct Impl;

 private:
  explicit PrintQueueJob(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Makes libcups read $CUPS_SERVER (and its client configuration) again.
void ResetPrintServer();

// True when the server knows a queue of that name. False also when libcups cannot be
// loaded: then error (when given) says so with step kLoadLibrary.
// False also when the scheduler cannot be asked: then error (when given) has step
// kOpenPrinter, noSuchPrinter false and the scheduler's error text.
bool PrintQueueExists(std::string_view printer, QueueError* error = nullptr);

// Whether this machine's client is pointed at a scheduler, even one that is not running
// now: $CUPS_SERVER, a client.conf (the system's or the user's) or the local scheduler's
// socket. Without one, a name that is no queue on an unreachable scheduler is a file.
bool PrintServerConfigured();

}  // namespace port
