// The preview agent's run: options, checks, the send, and how it ends.
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>

#include "preview/agent.h"
#include "preview/transfer.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/profile.h"
#include "runtime/program_banners.h"
#include "runtime/response.h"
#include "runtime/strutil.h"

namespace preview {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// The digits at the start of a text, as a number (0 when there are none); the port's low
// 16 bits are what a socket address holds.
int LeadingNumber(const char* text) {
  long long n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) n = (n * 10 + (*text - '0')) % 0x100000000LL;
  return static_cast<int>(n);
}

// 1002 and status 1, or 1001 and 0; the response file carries the kept message.
int Finish(bool ok) {
  MsgReport(ok ? 1001 : 1002);
  std::string text;
  LogGetLastMessage(text);
  const int status = ok ? 0 : 1;
  RspWriteStatus(status, text.c_str());
  LogRotateOwn();
  LogClose();
  return status;
}

}  // namespace

AgentOptions AgentReadOptions(int argc, char** argv) {
  AgentOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view name) { return std::string(a.substr(name.size())); };
    if (StrStartsNoCase(a, "-host=")) {
      o.host = value("-host=");
      o.hasHost = true;
    } else if (StrStartsNoCase(a, "-user=")) {
      o.user = value("-user=");
    } else if (StrStartsNoCase(a, "-file=")) {
      o.file = value("-file=");
      o.hasFile = true;
    } else if (StrStartsNoCase(a, "-port=")) {
      o.port = LeadingNumber(argv[i] + 6);
    } else if (StrStartsNoCase(a, "-delete=")) {
      o.deleteFile = !StrStartsNoCase(a.substr(a.find('=') + 1), "no");
    } else if (StrStartsNoCase(a, "-src=")) {
      o.source = value("-src=");
      o.hasSource = true;
    }
  }
  return o;
}

int PvAgentProgramMain(int argc, char** argv) {
  LogSetProgramName("QvPrintPreview");
  LogInit("QvPrintPreview");
  const AgentOptions o = AgentReadOptions(argc, argv);
  if (o.hasHost && StrStartsNoCase(o.host, "QvPvSkip")) {
    LogClose();
    return 0;
  }
  MsgReport(1000);
  if (LogGetState().logFile.empty()) LogSetFile("stdout");
  PrintProgramBanner(kPreviewAgentBanner.title, kPreviewAgentBanner.left, kPreviewAgentBanner.right);

  if (o.host.empty()) {
    MsgReport(1011);
    return Finish(false);
  }
  if (o.file.empty()) {
    MsgReport(1012);
    return Finish(false);
  }
  if ((o.port & 0xFFFF) == 0) {
    MsgReport(1013);
    return Finish(false);
  }
  // Each text is one line of the exchange: a line end in it would add lines of its own.
  for (const auto& [option, text] : {std::pair{"-user=", &o.user}, {"-file=", &o.file}, {"-src=", &o.source}})
    if (text->find_first_of("\r\n") != std::string::npos) {
      MsgReportStr(1018, option);
      return Finish(false);
    }
  const std::string key = ProfileGetString("Options", "PreviewKey", "", 256);
  if (key.empty()) {
    MsgReport(1015);
    return Finish(false);
  }
  if (!IsValidPreviewKey(key)) {
    MsgReport(1016);
    return Finish(false);
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(o.file.c_str(), "rb"));
  if (!file) {
    MsgReportStr2(1014, o.file.c_str(), std::strerror(errno));
    return Finish(false);
  }
  AgentSend send;
  send.host = o.host;
  send.port = o.port & 0xFFFF;
  send.queue = o.user;
  send.path = o.file;
  send.source = o.source;
  send.key = key;
  send.timeoutMs = std::max(1, ProfileGetInt("Options", "TimeOut", 30)) * 1000;
  const bool ok = PreviewSendFile(send, file.get());
  file.reset();
  if (ok && o.deleteFile && ::unlink(o.file.c_str()) != 0) MsgReportStr2(1017, o.file.c_str(), std::strerror(errno));
  return Finish(ok);
}

}  // namespace preview
