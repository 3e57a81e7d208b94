// Account exports. The account is a system user made with useradd (--prefix for a root
// other than "/") whose primary group is the spool directories' group, made first when
// missing; an existing account is kept as it is and only joins that group. No password is
// stored (a system user logs in through no password), and the right to log on as a
// service has no counterpart: a unit's User= is all a service account needs.
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "install/accounts.h"
#include "install/message_box.h"
#include "install/qvregutl.h"
#include "install/run_command.h"

namespace {

// The domain step shared by the account exports: false (with the warning) for a domain
// that is not this machine.
bool DomainFound(const install::UserName& user) {
  if (user.domain.empty()) return true;
  install::ShowMessage("CheckDomain", "Domain: " + user.domain + " not found\nPlease specify a valid Domain");
  return false;
}

// A tool of the shadow suite on the installation's root.
int RunAccountTool(std::vector<std::string> argv, int& error) {
  if (std::string prefix = install::AccountRootPrefix(); !prefix.empty()) {
    argv.insert(argv.begin() + 1, prefix);
    argv.insert(argv.begin() + 1, "--prefix");
  }
  return install::RunCommand(argv, nullptr, error);
}

void ReportAddUser(std::string_view what, int code, int error) {
  std::string text = std::string(what) + "\nError " + std::to_string(error ? error : code);
  if (error) text += ": " + install::SystemText(error);
  install::ShowMessage("AddUser", text);
}

bool ValidAccountName(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] == '-') return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

}  // namespace

extern "C" {

int QvRegCheckDomain(const char* user) {
  try {
    return DomainFound(install::SplitUser(install::TextOf(user))) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int QvRegCheckUser(const char* user) {
  try {
    install::UserName u = install::SplitUser(install::TextOf(user));
    if (!DomainFound(u)) return 0;
    if (install::AccountExists(u.account)) return 1;
    errno = ENOENT;
    return 0;
  } catch (...) {
    return 0;
  }
}

int QvRegAddUser(const char* user, const char* /*password*/) {
  try {
    install::UserName u = install::SplitUser(install::TextOf(user));
    if (!DomainFound(u)) return 0;
    if (!ValidAccountName(u.account)) {
      ReportAddUser("Failed to Create the User", 0, EINVAL);
      return 0;
    }
    const std::string group(install::kSpoolGroup);
    int error = 0;
    int code = 0;
    if (!install::GroupExists(group) && (code = RunAccountTool({"groupadd", "--system", "--", group}, error)) != 0) {
      ReportAddUser("Failed to Create the User", code, error);
      return 0;
    }
    if (install::AccountExists(u.account)) {
      code = RunAccountTool({"usermod", "-a", "-G", group, "--", u.account}, error);
      if (code != 0) {
        ReportAddUser("Failed to Add User to Group", code, error);
        return 0;
      }
      return 1;
    }
    code = RunAccountTool({"useradd", "--system", "--gid", group, "--home-dir", "/var/lib/vorlane", "--no-create-home",
                           "--shell", "/usr/sbin/nologin", "--comment", "Orvex Service Logon User", "--", u.account},
                          error);
    if (code != 0) {
      ReportAddUser("Failed to Create the User", code, error);
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
