// The preview agent QvPvAgent: the job server runs it as a task to send a produced file to
// a desktop's view manager (preview/transfer.h).
//
//   option      meaning                                                    default
//   -host=      the view manager's host; "QvPvSkip..." (any case): end at once, status 0
//   -user=      queue name of step 1                                       "None"
//   -file=      the file to send
//   -port=      TCP port (decimal; not a number gives 0)                   2097
//   -delete=    "no..." (any case) keeps the file, else it goes after a successful send
//   -src=       source text of the S line
// Options are matched without regard to case at the start of an argument; the last one
// wins. Settings ([Options] of QvPvAgent.ini): PreviewKey (13 letters, digits or '_', no
// default: without one nothing is sent), TimeOut (seconds each connect, send and receive
// may take, default 30).
#pragma once

#include <cstdio>
#include <string>

namespace preview {

struct AgentOptions {
  std::string host;
  std::string user = "None";
  std::string file;
  int port = 2097;
  bool deleteFile = true;
  std::string source;
  bool hasHost = false, hasFile = false, hasSource = false;
};

AgentOptions AgentReadOptions(int argc, char** argv);

struct AgentSend {
  std::string host;
  int port = 2097;
  std::string queue;
  std::string path;    // the J line
  std::string source;  // the S line
  std::string key;
  int timeoutMs = 30000;
};

// Sends the open file (Algorithms 2 of the agent): true on success; each failure has been
// reported with its message.
bool PreviewSendFile(const AgentSend& send, std::FILE* file);

// The agent's whole run; the process's status (0 success, 1 failure).
int PvAgentProgramMain(int argc, char** argv);

}  // namespace preview
