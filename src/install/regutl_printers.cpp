// Printer exports on CUPS: a printer is a raw queue made with lpadmin on the first serial
// port that opens (a "serial:" device URI), or on the URI the parameters name. Printer
// drivers and print processors have no counterpart: every queue is raw, and the print
// processor's directory is the CUPS filter directory. New queues are not shared (a site
// shares a queue on purpose); the printer walk lists the queues that are shared.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "install/message_box.h"
#include "install/printer_list.h"
#include "install/qvregutl.h"
#include "install/run_command.h"

namespace {

// The serial ports of this machine in order, the first that opens now first; empty when
// there is none.
std::string SerialPortUri() {
  std::string first;
  for (const char* base : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"}) {
    for (int i = 0; i < 32; ++i) {
      const std::string dev = base + std::to_string(i);
      if (::access(dev.c_str(), F_OK) != 0) continue;
      if (first.empty()) first = dev;
      const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return "serial:" + dev;
      }
    }
  }
  return first.empty() ? std::string() : "serial:" + first;
}

// A device URI in the parameters: a scheme of letters, digits, "+", "-" and "." followed by
// ":" (serial:/dev/ttyS1, socket://host:9100).
bool IsDeviceUri(const std::string& s) {
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

extern "C" {

int QvPrnGetPrintProcDir(char* out) {
  try {
    const char* serverBin = std::getenv("CUPS_SERVERBIN");
    const std::string dir = std::string(serverBin && *serverBin ? serverBin : "/usr/lib/cups") + "/filter";
    return install::CopyOut(dir, out, QV_PRINT_PROC_DIR_BUFFER) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int QvPrnAddPrinter(const char* name, const char* parameters, const char* /*printProcessor*/, const char* comment) {
  try {
    const std::string printer = install::TextOf(name);
    const std::string params = install::TextOf(parameters);
    if (!install::ValidQueueName(printer)) return 1;
    if (install::QueueExists(printer)) return 0;
    const std::string uri = IsDeviceUri(params) ? params : SerialPortUri();
    if (uri.empty()) return 4;
    int error = 0;
    const int code = install::RunCommand({"lpadmin", "-p", printer, "-v", uri, "-D", install::TextOf(comment), "-o",
                                          "printer-is-shared=false", "-E"},
                                         nullptr, error);
    if (code == 0) return 0;
    install::ShowMessage("InstallPrinter", "Error installing " + printer + " on " + params + " drv= raw");
    return code > 0 ? code : error;
  } catch (...) {
    return 1;
  }
}

int QvPrnRemovePrinter(const char* name) {
  try {
    const std::string printer = install::TextOf(name);
    if (!install::ValidQueueName(printer)) return 0;
    int error = 0;
    return install::RunCommand({"lpadmin", "-x", printer}, nullptr, error) == 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int QvPrnGetNextPrinter(char* name, char* shareName) {
  try {
    return install::NextSharedPrinter(name, shareName) ? 1 : 0;
  } catch (...) {
    install::DropPrinterList();
    return 0;
  }
}

int QvPrnGetPrinterType(const char* /*name*/, char* out) {
  try {
    return install::CopyOut("Garbage", out, QV_PRINTER_TYPE_BUFFER) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
