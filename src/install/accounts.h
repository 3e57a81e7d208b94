// Service accounts: system users in the root the installation goes into ($QV_UNIT_ROOT,
// else "/"), in the group "vorlane" that owns the spool directories. A user text is an
// account name, or a domain, a backslash and an account name; the domain "." is this
// machine, any other domain has no counterpart here and is not found.
#pragma once

#include <string>
#include <string_view>

namespace install {

inline constexpr std::string_view kSpoolGroup = "vorlane";

struct UserName {
  std::string domain;  // "" for this machine
  std::string account;
};

UserName SplitUser(std::string_view user);

// True when the entry is in the root's /etc/passwd (or, for the root "/", known to the
// system's name service); group likewise in /etc/group.
bool AccountExists(std::string_view account);
bool GroupExists(std::string_view group);

// The prefix arguments of useradd and its kin for the root: none for "/".
std::string AccountRootPrefix();

}  // namespace install
