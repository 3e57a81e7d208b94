// The INI store, and the password's sources beside the INI key.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "lib/core/qvexception.h"
#include "mail/emt_environment.h"
#include "mail/emt_ids.h"
#include "mail/emt_prefs.h"
#include "mail/emt_text.h"
#include "runtime/profile.h"

namespace {

// qvString compares without regard to case, so [EMAIL] Password counts as the password's key too.
bool IsPasswordKey(const qvString& section, const qvString& key) {
  return section == qvString(u"email") && key == qvString(u"password");
}

// The first line of a file, without its line end.
bool FirstLine(const std::string& path, std::string& line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return true;
}

// Once per process: the INI file holds the password itself and others may read it.
void WarnReadablePassword() {
  static bool warned = false;
  if (warned) return;
  // Set before the checks, so the file's mode is looked at on the first call only, whatever that
  // finds.
  warned = true;
  const std::string& ini = ProfileGetFileName();
  struct stat st {};
  if (ini.empty() || ::stat(ini.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
  if (auto* env = qvEmtEnvironment::Current()) env->Trace(0, kEmtMsgPasswordReadable, QvEmtText(ini));
}

}  // namespace

int qvEmtIniPrefStore::GetFrom(const qvString& section, const qvString& key, qvString& value) {
  value.Empty();
  char buffer[1024];
  const std::string s = QvEmtBytes(section), k = QvEmtBytes(key);
  // The default is empty, so a missing key and an empty value both give length 0 and count as not
  // found.
  const int length = ProfileGetString(s, k.c_str(), "", buffer, sizeof buffer);
  if (length < 1) return 0;
  value = QvEmtText(std::string_view(buffer, static_cast<size_t>(length)));
  return 1;
}

int qvEmtIniPrefStore::Get(const qvString& section, const qvString& key, qvString& value) {
  if (GetFrom(section, key, value)) {
    if (IsPasswordKey(section, key)) WarnReadablePassword();
    return 1;
  }
  if (!IsPasswordKey(section, key)) return 0;
  // Reached only when the INI key gives nothing, so a password there wins over the files. A
  // password file that fails its checks raises from here.
  const std::string password = QvEmtPasswordFromFiles();
  if (password.empty()) return 0;
  value = QvEmtText(password);
  return 1;
}

std::string QvEmtPasswordFromFiles() {
  std::string line;
  const std::string file = ProfileGetString("email", "passwordfile", "", 1024);
  if (!file.empty()) {
    struct stat st {};
    // stat follows a symbolic link, so it is the target that must be a regular file of the
    // effective user. Mode 0600 passes; 0640 has a group bit set and raises.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || !FirstLine(file, line))
      QvExThrow(qvFormat(kEmtMsgPasswordFile) << QvEmtText(file));
    // A configured file is final: if its first line is empty, so is the result, and the
    // credentials directory is not tried.
    return line;
  }
  if (const char* dir = std::getenv("CREDENTIALS_DIRECTORY"); dir && *dir) {
    if (FirstLine(std::string(dir) + "/mailpassword", line)) return line;
  }
  return {};
}
