// The mail reader as a service: the process entry, the unit file, the service manager's
// notifications, stop signals and the system log.
//
//   state      reported to the service manager
//   starting   nothing (systemd shows "activating" until READY=1)
//   running    READY=1 at the first wait for the next cycle
//   stopping   STOPPING=1 when SIGTERM or SIGINT arrives
//   stopped    the process ends
// Without $NOTIFY_SOCKET the reader runs in the console and reports nothing; the stop
// signals still end it at the next check.
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_text.h"
#include "port/event_log.h"
#include "port/paths.h"
#include "port/registry.h"
#include "port/service_notify.h"
#include "port/service_unit.h"
#include "port/signals.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/response.h"

namespace {

constexpr const char* kServiceName = "DiZAzadAvavovi";

class ServiceEnvironment : public qvEmServerEnvironment {
 public:
  explicit ServiceEnvironment(const char* executable)
      : qvEmServerEnvironment(executable), stop_(port::StopSignals::Create()) {}

  void WriteMessage(const qvString& text, int keep) override {
    if (keep) {
      eventOpen_ = true;
      eventText_ = QvEmtBytes(text);
    }
    qvEmtEnvironment::WriteMessage(text, keep);
  }
  void WriteDetail(const qvString& text) override {
    if (eventOpen_) eventText_ += "\n" + QvEmtBytes(text);
    qvEmtEnvironment::WriteDetail(text);
  }
  void EndReport() override {
    if (!eventOpen_) return;
    eventOpen_ = false;
    port::SyslogSend(kServiceName, port::SyslogSeverity::kError, eventText_);
    eventText_.clear();
  }
  int WaitForNextCycle(int seconds) override {
    if (!stop_) {
      SaveLastError();
      qvExFull list(kSrMsgNoStop);
      AddSystemError(list);
      throw list;
    }
    if (firstWait_) {
      firstWait_ = false;
      if (port::UnderServiceManager()) port::ServiceNotify("READY=1");
    }
    pollfd p{stop_->fd(), POLLIN, 0};
    const int rc = ::poll(&p, 1, seconds * 1000);
    if (rc > 0 && stop_->Take()) {
      if (port::UnderServiceManager()) port::ServiceNotify("STOPPING=1");
      return 0;
    }
    return 1;
  }

 private:
  std::optional<port::StopSignals> stop_;
  bool firstWait_ = true;
  bool eventOpen_ = false;
  std::string eventText_;
};

}  // namespace

// The unit's text, from packaging/systemd/DiZAzadAvavovi.service.in (emsrvr_unit.cpp).
extern const char* const kQvEmSrvrUnitTemplate;

std::string QvEmSrvrUnitText(const std::string& program) {
  std::string text = kQvEmSrvrUnitTemplate;
  const std::string marker = "@QVEMSRVR@";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + program.size()))
    text.replace(at, marker.size(), program);
  return text;
}

int QvEmSrvrInstallOrRemove(bool install, bool otherArguments, const std::string& program) {
  std::printf(install ? "Installing service...\n" : "Removing service...\n");
  if (otherArguments) std::printf("Note: other command line parameters have been ignored\n");
  if (install) {
    if (program.empty()) {
      std::printf("Unable to get program name; status: 0x%X\n", ENOENT);
      return ENOENT;
    }
    if (!port::InstallServiceUnit(kServiceName, QvEmSrvrUnitText(program))) {
      const int error = errno;
      std::printf("Unable to create service; status: 0x%X\n", error);
      return error;
    }
    std::printf("Service has been installed\n");
    return 0;
  }
  if (!port::ServiceUnitExists(kServiceName)) {
    std::printf("Unable to access service; status: 0x%X\n", ENOENT);
    return ENOENT;
  }
  if (!port::RemoveServiceUnit(kServiceName)) {
    const int error = errno;
    std::printf("Unable to remove service; status: 0x%X\n", error);
    return error;
  }
  std::printf("Service has been removed\n");
  return 0;
}

int QvEmSrvrMain(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const bool install = QvEmtSameNoCase(argv[i], "-service=install");
    if (install || QvEmtSameNoCase(argv[i], "-service=remove")) {
      std::error_code ec;
      const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
      return QvEmSrvrInstallOrRemove(install, argc > 2, self);
    }
  }
  std::setlocale(LC_ALL, "");
  // The log state is per thread, as the framework's is (the reader runs on the main thread).
  LogSetPerThread(true);
  int status = 0;
  {
    ServiceEnvironment env(argv[0]);
    if (auto file = port::RegistryGetText(port::RegistryRoot::kLocalMachine,
                                          std::string("system\\currentcontrolset\\services\\") + kServiceName,
                                          "ConfigFile");
        file && !file->empty() && file->size() <= 1024)
      ProfileSetFile(*file);
    qvEmServerReader reader(env);
    status = reader.Run(argc, argv);
    // Only when a response file was asked for (-arx): the service has none.
    RspWriteStatus(status, status ? QvEmtBytes(env.LastMessageText()).c_str() : "");
  }
  return status;
}
