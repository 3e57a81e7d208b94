// The demonstration's printer queue (not part of any program): a private CUPS scheduler
// (the tests' own, in a temporary directory, on a local socket) with one raw queue whose
// far end is a TCP sink standing in for the printer.
//
//   demo-cups-queue QUEUE SINK-FILE COMMAND [ARGS...]
//
// Starts the scheduler and the queue QUEUE, runs COMMAND with CUPS_SERVER pointing at the
// scheduler (so that a print agent it starts prints to QUEUE there), waits for it to end,
// then for the job to reach the sink (up to a minute), and writes the bytes the printer
// received to SINK-FILE. The exit status is the command's, or 1 when the scheduler cannot
// start or no job reaches the sink.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "port/process.h"
#include "port/testing/private_cupsd.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: demo-cups-queue QUEUE SINK-FILE COMMAND [ARGS...]\n");
    return 2;
  }
  const std::string queue = argv[1], sinkFile = argv[2];
  port::TcpSink printer;
  port::PrivateCupsd cupsd;
  if (!cupsd.ok() || !cupsd.AddRawQueue(queue, printer.port())) {
    std::fprintf(stderr, "demo-cups-queue: the private CUPS scheduler did not start: %s\n%s\n",
                 cupsd.error().c_str(), cupsd.ErrorLog().c_str());
    return 1;
  }
  std::printf("   private CUPS scheduler on %s, raw queue %s sending to 127.0.0.1:%d\n", cupsd.socket().c_str(),
              queue.c_str(), printer.port());
  std::fflush(stdout);
  const std::vector<std::string> command(argv + 3, argv + argc);
  int error = 0;
  std::optional<port::Process> child = port::Process::Spawn(command, error);
  if (!child) {
    std::fprintf(stderr, "demo-cups-queue: %s cannot be started (error %d)\n", command[0].c_str(), error);
    return 1;
  }
  child->Wait(-1);
  const int status = child->Exit() && child->Exit()->signal == 0 ? child->Exit()->code : 1;
  const std::optional<std::string> printed = printer.WaitForJobs(1, 60000);
  if (!printed) {
    std::fprintf(stderr, "demo-cups-queue: no job reached the printer of queue %s\n%s\n", queue.c_str(),
                 cupsd.ErrorLog().c_str());
    return 1;
  }
  std::ofstream out(sinkFile, std::ios::binary);
  out << *printed;
  if (!out) {
    std::fprintf(stderr, "demo-cups-queue: %s cannot be written\n", sinkFile.c_str());
    return 1;
  }
  std::printf("   the queue's printer received %zu bytes, kept as %s\n", printed->size(), sinkFile.c_str());
  return status;
}
