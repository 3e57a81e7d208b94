// qvTestPrefHandler: a registry root key as a file below the user's configuration
// directory, "Software\Test\5.0" as vorlane/Software/Test/5.0.ini.
#include <cstdlib>
#include <filesystem>

#include "lib/platform/ini_store.h"
#include "lib/platform/qvprefhandler.h"
#include "port/paths.h"

namespace {

std::string ConfigHome() {
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules ask.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return {};
}

}  // namespace

qvTestPrefHandler::qvTestPrefHandler(const qvString& root)
    : qvIniPrefHandler(StoreFile(root.IsEmpty() ? qvString(kDefaultRoot) : root)),
      root_(root.IsEmpty() ? qvString(kDefaultRoot) : root) {}

std::string qvTestPrefHandler::StoreFile(const qvString& root) {
  const std::string home = ConfigHome();
  if (home.empty()) return {};
  const std::filesystem::path dir = std::filesystem::path(home) / "vorlane";
  std::filesystem::path file = dir;
  for (uint32_t i = 0; i < root.Length(); ++i)
    if (root.Char(i) == 0) return {};  // the file name would end there
  const std::string key = IniUtf8(root);
  if (key.empty()) return {};
  size_t start = 0;
  for (;;) {
    const size_t end = key.find_first_of("\\/", start);
    const std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return {};
    file /= part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  file += ".ini";
  if (!port::IsInsideDir(file, dir)) return {};
  return file.string();
}
