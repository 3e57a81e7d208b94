/*
 * Turns a command line into a call on the installation library or the registry, and the outcome
 * into an exit status. RunSetupCommand looks the first word up in a table, checks the number of
 * remaining words and passes them to the entry's function, which relies on that check when it
 * indexes them. The functions give 0 or 1 for the outcome and 2 for a root name they do not know,
 * which is turned into the usage text in one place. Results go to standard output, usage and error
 * text to standard error.
 */
#include "install/setup_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "install/qvregutl.h"
#include "port/registry.h"

namespace install {

namespace {

// The spelling must match exactly, case included: "hklm" gives nullopt, which the callers turn
// into status 2.
std::optional<QvHKey> RootNamed(const std::string& s) {
  if (s == "HKLM" || s == "HKEY_LOCAL_MACHINE") return QV_HKEY_LOCAL_MACHINE;
  if (s == "HKCU" || s == "HKEY_CURRENT_USER") return QV_HKEY_CURRENT_USER;
  if (s == "HKCR" || s == "HKEY_CLASSES_ROOT") return QV_HKEY_CLASSES_ROOT;
  return std::nullopt;
}

// An export's non-zero success becomes the shell's 0, and its 0 becomes 1.
int Result(int ok) { return ok ? 0 : 1; }

int PrintOut(int ok, const char* out) {
  if (ok) std::printf("%s\n", out);
  return Result(ok);
}

using Args = std::vector<std::string>;
// The limits are inclusive and leave out the command's own name: service-create with {4, 5} takes
// four words and an optional dependency.
struct SubCommand {
  std::size_t minArgs, maxArgs;
  std::function<int(const Args&)> run;
};

int CreateKey(const Args& a) {
  auto root = RootNamed(a[0]);
  if (!root) return 2;
  QvHKey key = QvRegistryCreateKey(*root, a[1].c_str(), a.size() > 2 ? a[2].c_str() : "");
  // The handle serves just as proof of success here and has to be given back.
  if (key) QvRegistryCloseKey(key);
  return Result(key != 0);
}

int SetValue(const Args& a) {
  auto root = RootNamed(a[0]);
  if (!root) return 2;
  // The classes root is what remains: RootNamed hands out three values, and the two others are
  // tested next.
  port::RegistryRoot r = port::RegistryRoot::kClassesRoot;
  if (*root == QV_HKEY_LOCAL_MACHINE) r = port::RegistryRoot::kLocalMachine;
  else if (*root == QV_HKEY_CURRENT_USER) r = port::RegistryRoot::kCurrentUser;
  // The key is made first, and a failure there skips the value, so errno is read right after the
  // step that failed.
  if (port::RegistryCreateKey(r, a[1]) && port::RegistrySetText(r, a[1], a[2], a[3])) return 0;
  std::fprintf(stderr, "qvsetup: %s\\%s: %s cannot be set: %s\n", a[0].c_str(), a[1].c_str(), a[2].c_str(),
               std::strerror(errno));
  return 1;
}

int CopyKey(const Args& a) {
  auto from = RootNamed(a[0]), to = RootNamed(a[2]);
  if (!from || !to) return 2;
  return Result(QvRegistryCopyEntries(*from, a[1].c_str(), *to, a[3].c_str()));
}

int ServiceStatus(const Args& a) {
  int exists = 0, running = 0;
  const int ok = QvRegGetServiceStatus(a[0].c_str(), &exists, &running);
  // A service that does not exist is still a success and prints exists=0 running=0; a refused name
  // prints nothing and gives 1.
  if (ok) std::printf("exists=%d running=%d\n", exists, running);
  return Result(ok);
}

int ServiceCreate(const Args& a) {
  if (a.size() > 4)
    return Result(QvRegServiceCreateDep(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), "", a[4].c_str()));
  return Result(QvRegServiceCreate(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), ""));
}

int Printers(const Args&) {
  // Zeroed because the export also reads name: the word GetNextPrinterListReset in it restarts the
  // walk instead of fetching a printer.
  char name[QV_PRINTER_NAME_BUFFER] = {};
  char share[QV_PRINTER_NAME_BUFFER] = {};
  while (QvPrnGetNextPrinter(name, share)) std::printf("%s %s\n", name, share);
  return 0;
}

}  // namespace

const char* const kSetupUsage =
    "usage: qvsetup COMMAND [ARGUMENT...]\n"
    "  create-key ROOT PATH [CLASS]       make a registry key (ROOT: HKLM, HKCU or HKCR)\n"
    "  set-value ROOT PATH NAME TEXT      set a text value of a key, made when missing\n"
    "  copy-key ROOT PATH ROOT PATH       copy a key's values and sub-keys\n"
    "  am-i-admin                         whether this user may administer the system\n"
    "  service-status NAME                exists=E running=R of a service\n"
    "  service-create NAME DISPLAY PROGRAM ACCOUNT [DEPENDENCY]\n"
    "  service-delete NAME                remove a service's unit\n"
    "  add-user USER | check-domain USER | check-user USER\n"
    "  host-name | launch COMMANDLINE | version FILE\n"
    "  print-proc-dir | add-printer NAME PARAMETERS [COMMENT] | remove-printer NAME\n"
    "  printers | printer-type NAME\n"
    "The view manager's preview key, for example:\n"
    "  qvsetup set-value HKCU 'Software\\Orvex\\Orbanel\\5.5\\QvViewMgr' PreviewKey KEY\n";

int RunSetupCommand(const Args& args) {
  static const std::map<std::string, SubCommand> kCommands = {
      {"create-key", {2, 3, CreateKey}},
      {"copy-key", {4, 4, CopyKey}},
      {"set-value", {4, 4, SetValue}},
      {"am-i-admin", {0, 0, [](const Args&) { return Result(QvRegUtilAmIAdministrator()); }}},
      {"service-status", {1, 1, ServiceStatus}},
      {"service-create", {4, 5, ServiceCreate}},
      {"service-delete", {1, 1, [](const Args& a) { return Result(QvRegServiceDelete(a[0].c_str())); }}},
      {"add-user", {1, 1, [](const Args& a) { return Result(QvRegAddUser(a[0].c_str(), "")); }}},
      {"check-domain", {1, 1, [](const Args& a) { return Result(QvRegCheckDomain(a[0].c_str())); }}},
      {"check-user", {1, 1, [](const Args& a) { return Result(QvRegCheckUser(a[0].c_str())); }}},
      {"host-name", {0, 0, [](const Args&) {
         char out[QV_HOST_NAME_BUFFER] = {};
         return PrintOut(QvGetHostName(out), out);
       }}},
      {"launch", {1, 1, [](const Args& a) { return Result(QvLaunchAndWait(0, a[0].c_str())); }}},
      {"version", {1, 1, [](const Args& a) {
         char out[QV_VERSION_BUFFER] = {};
         return PrintOut(QvGetVersionNumber(a[0].c_str(), out), out);
       }}},
      {"print-proc-dir", {0, 0, [](const Args&) {
         char out[QV_PRINT_PROC_DIR_BUFFER] = {};
         return PrintOut(QvPrnGetPrintProcDir(out), out);
       }}},
      {"add-printer", {2, 3, [](const Args& a) {
         // Success is 0 here, the reverse of the other exports, so the code is compared before it
         // goes to Result, and printed when it is an error.
         const int code = QvPrnAddPrinter(a[0].c_str(), a[1].c_str(), "", a.size() > 2 ? a[2].c_str() : "");
         if (code != 0) std::printf("%d\n", code);
         return Result(code == 0);
       }}},
      {"remove-printer", {1, 1, [](const Args& a) { return Result(QvPrnRemovePrinter(a[0].c_str())); }}},
      {"printers", {0, 0, Printers}},
      {"printer-type", {1, 1, [](const Args& a) {
         char out[QV_PRINTER_TYPE_BUFFER] = {};
         return PrintOut(QvPrnGetPrinterType(a[0].c_str(), out), out);
       }}},
  };
  auto usage = [] {
    std::fputs(kSetupUsage, stderr);
    return 2;
  };
  if (args.empty()) return usage();
  auto it = kCommands.find(args[0]);
  if (it == kCommands.end()) return usage();
  const Args rest(args.begin() + 1, args.end());
  if (rest.size() < it->second.minArgs || rest.size() > it->second.maxArgs) return usage();
  const int status = it->second.run(rest);
  // So "set-value HKXX ..." ends in the usage although its word count was right; a function must
  // not return 2 for a failed export.
  return status == 2 ? usage() : status;
}

}  // namespace install
