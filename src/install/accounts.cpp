/*
 * Splits user names into domain and account, and checks whether an account or group exists:
 * through the C library for the running system, or in the passwd and group files under another
 * root.
 */
#include "install/accounts.h"

#include <grp.h>
#include <pwd.h>

#include <fstream>

#include "port/service_unit.h"

namespace install {

namespace {

// A colon-separated database file (passwd, group): true when a line's first field is name.
bool ListsName(const std::string& file, std::string_view name) {
  // A file that cannot be opened yields no lines, so the name counts as absent.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, line.find(':'), name) == 0 && line.find(':') == name.size()) return true;
  return false;
}

}  // namespace

UserName SplitUser(std::string_view user) {
  const std::size_t slash = user.find('\\');
  if (slash == std::string_view::npos) return {"", std::string(user)};
  UserName u{std::string(user.substr(0, slash)), std::string(user.substr(slash + 1))};
  // ".\bob" gives the same result as plain "bob": an empty domain.
  if (u.domain == ".") u.domain.clear();
  return u;
}

std::string AccountRootPrefix() {
  const std::string root = port::UnitRoot();
  // Empty selects the C library's lookup in the callers.
  return root == "/" ? std::string() : root;
}

bool AccountExists(std::string_view account) {
  const std::string root = AccountRootPrefix();
  // The copy supplies the terminating null that a string_view may lack.
  if (root.empty()) return ::getpwnam(std::string(account).c_str()) != nullptr;
  return ListsName(root + "/etc/passwd", account);
}

bool GroupExists(std::string_view group) {
  const std::string root = AccountRootPrefix();
  if (root.empty()) return ::getgrnam(std::string(group).c_str()) != nullptr;
  return ListsName(root + "/etc/group", group);
}

}  // namespace install
