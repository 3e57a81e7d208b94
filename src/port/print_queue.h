// Print queues: raw jobs on a CUPS queue, standing in for the Windows spooler's raw
// printing (open printer, start document and page, write, end page and document).
//
// A PrintQueueJob is one raw job (document format application/vnd.cups-raw): Open
// creates the job and starts its one document, Write streams bytes into it, Finish ends
// the document so that the job is printed. Dropping an unfinished job cancels it on the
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

namespace port {

// Why a queue step failed; the text is the server's own (cupsLastErrorString), or for
// kLoadLibrary the dynamic loader's, with library the name it was loaded by.
enum class QueueStep { kLoadLibrary, kOpenPrinter, kStartDocument, kStartPage, kWrite, kEndPage, kEndDocument };

struct QueueError {
  QueueStep step = QueueStep::kOpenPrinter;
  bool noSuchPrinter = false;  // the scheduler answered, and has no such queue
  std::string text;
  std::string library;
};

class PrintQueueJob {
 public:
  // Creates a job titled documentName on queue printer and starts its raw document.
  // Nothing, with error filled, when the queue is unknown or the server refuses.
  static std::unique_ptr<PrintQueueJob> Open(std::string_view printer, std::string_view documentName,
                                             QueueError& error);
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
