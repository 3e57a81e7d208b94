/*
 * Looks up systemd services and builds the text of new units. State and display name both start
 * from one search for the unit file, which tries the service's own path before the packaged
 * directories. systemctl is asked about a unit once SystemdManagesRoot has found the live system;
 * a temporary root is answered from its files alone. The unit text is only handed back, so writing
 * the file and then calling ReloadServiceManager is up to the caller.
 */
#include "install/service_control.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "install/run_command.h"
#include "port/service_unit.h"
#include "runtime/cmdline.h"

namespace install {

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts while one to /dev/null does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string UnitFileOf(std::string_view name) {
  std::string own = port::ServiceUnitPath(name);
  if (own.empty() || FileExists(own)) return own;
  std::string root = port::UnitRoot();
  if (root.empty() || root.back() != '/') root.push_back('/');
  for (const char* dir : {"usr/lib/systemd/system/", "lib/systemd/system/"}) {
    std::string p = root + dir + std::string(name) + ".service";
    if (FileExists(p)) return p;
  }
  return {};
}

bool HasControl(std::string_view s) {
  // Unsigned, or the bytes of UTF-8 text would be negative where char is signed and pass for
  // control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// One word of an Exec line, so that it reaches the program as it stands: "%" (a
// specifier) and "$" (a variable) doubled; a word with a blank, quote or backslash
// double-quoted, with the quote and backslash escaped; a lone ";" escaped.
std::string UnitWord(const std::string& word) {
  if (word == ";") return "\\;";  // a lone ";" would end the command
  // An empty word is quoted too, or it would vanish from the line and shift the arguments after
  // it.
  const bool quote = word.empty() || word.find_first_of(" \t\"'\\") != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : word) {
    if (quote && (c == '"' || c == '\\')) out.push_back('\\');
    if (c == '%') out.push_back('%');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  if (quote) out.push_back('"');
  return out;
}

}  // namespace

bool SystemdManagesRoot() {
  if (port::UnitRoot() != "/") return false;
  struct stat st {};
  return ::stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

ServiceState QueryService(std::string_view name) {
  ServiceState state;
  if (port::ServiceUnitPath(name).empty()) {
    state.error = EINVAL;
    return state;
  }
  state.exists = !UnitFileOf(name).empty();
  if (state.exists && SystemdManagesRoot()) {
    std::string out;
    int error = 0;
    // The exit code is ignored because systemctl gives a non-zero one for a merely inactive unit;
    // the printed word decides, and an empty answer means not running.
    RunCommand({"systemctl", "is-active", std::string(name) + ".service"}, &out, error);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    state.running = !out.empty() && out != "inactive" && out != "failed" && out != "unknown";
  }
  return state;
}

std::string ServiceDisplayName(std::string_view name) {
  const std::string file = UnitFileOf(name);
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "Description=";
  while (!file.empty() && std::getline(in, line))
    if (line.compare(0, kKey.size(), kKey) == 0) return line.substr(kKey.size());
  return std::string(name);
}

std::string ServiceUnitText(std::string_view display, std::string_view programPath, std::string_view account,
                            std::string_view dependency, int& error) {
  // Set first so that each refusal below returns with it; cleared once the text is complete.
  error = EINVAL;
  if (HasControl(display) || HasControl(programPath) || HasControl(account) || HasControl(dependency)) return {};
  // Even ".\name" is refused here, so a caller must take that prefix off first.
  if (account.find('\\') != std::string_view::npos) return {};
  std::vector<std::string> words;
  if (CmdLineTokenize(std::string(programPath), words) != 0 || words.empty() || words[0].empty() ||
      words[0][0] != '/')
    return {};
  if (!dependency.empty() && port::ServiceUnitPath(dependency).empty()) return {};
  std::string exec;
  for (const std::string& w : words) {
    if (!exec.empty()) exec.push_back(' ');
    exec += UnitWord(w);
  }
  std::string text = "[Unit]\nDescription=" + std::string(display) + "\n";
  if (!dependency.empty()) {
    // Requires= alone sets no order; After= makes systemd start the dependency first.
    const std::string dep = std::string(dependency) + ".service";
    text += "Requires=" + dep + "\nAfter=" + dep + "\n";
  }
  text += "\n[Service]\nType=simple\nExecStart=" + exec + "\n";
  if (!account.empty()) text += "User=" + std::string(account) + "\n";
  text += "\n[Install]\nWantedBy=multi-user.target\n";
  error = 0;
  return text;
}

void ReloadServiceManager() {
  if (!SystemdManagesRoot()) return;
  int error = 0;
  RunCommand({"systemctl", "daemon-reload"}, nullptr, error);
}

}  // namespace install
