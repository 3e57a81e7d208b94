// The job server's process-wide state. Job values live in the common parameter store
// (nvlist.h, the null list); this holds what is not a named value.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobdb/jmd.h"
#include "qvserver/inflight.h"
#include "port/process.h"
#include "runtime/nvlist.h"

struct ServerState {
  bool stop = false;
  bool paused = false;
  bool consoleStop = false;
  bool cleanupDone = false;
  bool newConsole = false;  // -asn: tasks in consoles of their own (no meaning here)
  JMDTables* jmd = nullptr;
  std::unique_ptr<NVList> tempFiles = NVListCreate();
  // The launch table: command lines started during one download or reload.
  std::optional<std::set<std::string>> launchTable;
  // The fields the last task returned beside its status and message.
  std::vector<std::pair<std::string, std::string>> returnFields;
  std::optional<port::Process> pipeManager;
  // Where the current job's card came from: outside input or the server itself.
  bool cardFromOutside = false;
  bool cardPrinter = false;  // the card named the printer in use
  bool cardTask = false;     // the card named the task id (-axx)
  bool controlAllowed = false;  // the file being processed may carry a control job
  // A pass met a data file that its producer still holds open for writing; set by
  // ReadJobCardLine.
  bool writerBusy = false;
  // A pass met a data file whose writer cannot be asked about and which has not been left
  // alone long enough yet: the seconds until it has, else -1.
  long quietRetrySeconds = -1;
  // Files of the watched directories (their paths) written to since the watch last saw
  // their writer close them: still being written, where no lease can tell (a server
  // without CAP_LEASE, files of other owners). Only what the watch saw is known: a file
  // written before the server started, or moved in while open, is judged by its age.
  std::set<std::string> beingWritten;
  // The data file whose job runs now, recorded on disk before its tasks start.
  std::optional<InFlightJob> inFlight;
  // The step about to run is the job's last (dispatch.cpp).
  bool lastStep = false;
  // The log rotation is failing: reported when it began, again only once it worked.
  bool rotationFailing = false;
  // The disposal that stopped the server: the file, and the target with the system's
  // reason; the server's last message repeats them.
  std::optional<std::pair<std::string, std::string>> disposalFault;
  // A fault of the job management database stopped the server (said when it happened): it
  // ends failing as a program, so that a supervisor starts it again.
  bool databaseFault = false;
  // A job that could not be run as it must (its file handed to its tasks, the record of
  // the job in flight) stopped the server, said when it happened: the file stays where it
  // is for a server started again, which fails as a program so that a supervisor starts it.
  bool holdFault = false;
};

ServerState& Server();
// Closes the JMD and forgets all state (tests run many servers in one process).
void ServerStateReset();

// The process-wide parameter store: a missing name reads as "".
std::string ParamGet(std::string_view name);
void ParamSet(std::string_view name, std::string_view value);
void ParamRemove(std::string_view name);
bool ParamIsYes(std::string_view name);
int ParamInt(std::string_view name);

// Message parameters as std::string.
void Report(int n);
void Report(int n, const std::string& p1);
void Report(int n, const std::string& p1, const std::string& p2);
// The server's state in its status file, which the control console reads: message n
// (-315 paused, -309 stopping, -310 stopped) is written there and stays, whatever follows
// in the log, until the next state; 0 is running, where the file shows the latest message.
void ReportState(int n);
// Message -400 with free text.
void Info(const std::string& text);

// Text cut to at most n characters.
std::string Cut(std::string_view s, std::size_t n);
// A fixed-width database field as text ("*" stays "*").
template <std::size_t N>
std::string Field(const char (&f)[N]) {
  std::size_t n = 0;
  while (n < N && f[n]) ++n;
  return std::string(f, n);
}

// The text of message n (without its level and its "[n]" tag) with @P1 replaced by p1 and
// @P2 by p2: the job's message when a step fails before any task could give one.
std::string MessageText(int n, const std::string& p1, const std::string& p2 = "");
