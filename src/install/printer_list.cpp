// The shared queues are read from the scheduler through its own tools: "lpstat -v" names
// every queue ("device for NAME: URI"), "lpoptions -p NAME" gives its attributes, among
// them printer-is-shared. A queue's share name is its name.
#include "install/printer_list.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "install/message_box.h"
#include "install/qvregutl.h"
#include "install/run_command.h"

namespace install {

namespace {

struct PrinterWalk {
  bool built = false;
  std::vector<std::string> names;
  std::vector<std::string> shares;
  std::size_t next = 0;
};

PrinterWalk& Walk() {
  static PrinterWalk walk;
  return walk;
}

bool IsShared(const std::string& name) {
  std::string out;
  int error = 0;
  if (RunCommand({"lpoptions", "-p", name}, &out, error) != 0) return false;
  std::istringstream words(out);
  std::string w;
  while (words >> w)
    if (w == "printer-is-shared=true") return true;
  return false;
}

bool BuildList(PrinterWalk& walk) {
  std::string out;
  int error = 0;
  if (RunCommand({"lpstat", "-v"}, &out, error) != 0) {
    // A scheduler without queues answers with an exit code too: no output means no queue.
    if (!out.empty() || error != 0) return false;
  }
  constexpr std::string_view kLead = "device for ";
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, kLead.size(), kLead) != 0) continue;
    const std::size_t colon = line.find(':', kLead.size());
    if (colon == std::string::npos) continue;
    std::string name = line.substr(kLead.size(), colon - kLead.size());
    if (!ValidQueueName(name) || !IsShared(name)) continue;
    walk.names.push_back(name);
    walk.shares.push_back(std::move(name));
  }
  walk.built = true;
  walk.next = 0;
  return true;
}

}  // namespace

bool ValidQueueName(std::string_view name) {
  if (name.empty() || name.size() > 127 || name[0] == '-') return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || c == '/' || c == '#' || c == '\\') return false;
  return true;
}

bool QueueExists(const std::string& name) {
  std::string out;
  int error = 0;
  return RunCommand({"lpstat", "-p", name}, &out, error) == 0;
}

void DropPrinterList() { Walk() = PrinterWalk{}; }

bool NextSharedPrinter(char* name, char* shareName) {
  PrinterWalk& walk = Walk();
  if (!name || !shareName || std::strcmp(name, std::string(kPrinterListReset).c_str()) == 0) {
    DropPrinterList();
    return false;
  }
  name[0] = '\0';
  shareName[0] = '\0';
  if (!walk.built && !BuildList(walk)) {
    DropPrinterList();
    return false;
  }
  if (walk.next >= walk.names.size()) {
    DropPrinterList();
    return false;
  }
  const std::size_t i = walk.next++;
  if (!CopyOut(walk.names[i], name, QV_PRINTER_NAME_BUFFER) || !CopyOut(walk.shares[i], shareName, QV_PRINTER_NAME_BUFFER)) {
    DropPrinterList();
    return false;
  }
  return true;
}

}  // namespace install
