// Print queues: raw jobs on a CUPS queue, standing in for the Windows spooler's raw
// printing (open printer, start document and page, write, end page and document).
//
// A PrintQueueJob is one job, raw (document format application/vnd.cups-raw) unless its
// options name a format: Open creates the job and starts its one document, Write streams
// bytes into it, Finish ends the document so that the job is printed. Dropping an unfinished job cancels it on the
// server, so a failed print agent job never leaves half a document queued.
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
// kLoadLibrary the dynamic loader's, with library the name it was loaded by.
enum class QueueStep { kLoadLibrary, kOpenPrinter, kStartDocument, kStartPage, kWrite, kEndPage, kEndDocument };

struct QueueError {
  QueueStep step = QueueStep::kOpenPrinter;
  bool noSuchPrinter = false;  // the scheduler answered, and has no such queue
  int status = 0;              // the scheduler's IPP status, when it answered
  std::string text;
  std::string library;
};

// What a job asks of the printer besides its bytes: the document's format (raw when
// empty) and IPP job attributes by name ("media", "media-source", "sides",
// "orientation-requested" ...), each sent as the text given.
struct JobOptions {
  std::string documentFormat;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// What a queue says of itself (cupsCopyDestInfo): its media with sizes and margins in
// hundredths of a millimetre, its input sources, document formats and defaults.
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
};
bool QueryQueue(std::string_view printer, QueueInfo& info, QueueError& error);
// The name of the scheduler's default queue; empty (error filled) without one.
std::string DefaultQueueName(QueueError& error);

class PrintQueueJob {
 public:
  // Creates a job titled documentName on queue printer and starts its raw document.
  // Nothing, with error filled, when the queue is unknown or the server refuses.
  static std::unique_ptr<PrintQueueJob> Open(std::string_view printer, std::string_view documentName,
                                             QueueError& error);
  // The same with a document format and job attributes.
  static std::unique_ptr<PrintQueueJob> Open(std::string_view printer, std::string_view documentName,
                                             const JobOptions& options, QueueError& error);
  ~PrintQueueJob();  // cancels the job unless Finish succeeded
  PrintQueueJob(const PrintQueueJob&) = delete;
  PrintQueueJob& operator=(const PrintQueueJob&) = delete;

  // Sends n bytes; false (error filled) when the server stops taking data.
  bool Write(const void* bytes, std::size_t n, QueueError& error);
  // Ends the document; false (error filled) when the server does not accept the job.
  bool Finish(QueueError& error);
  int jobId() const;

  struct Impl;

 private:
  explicit PrintQueueJob(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Makes libcups read $CUPS_SERVER (and its client configuration) again.
void ResetPrintServer();

// True when the server knows a queue of that name. False also when libcups cannot be
// loaded: then error (when given) says so with step kLoadLibrary.
bool PrintQueueExists(std::string_view printer, QueueError* error = nullptr);

}  // namespace port
