// What the tests of the store transports (MAPI, VIM, the test system) share: the message
// and text of a raised exception, a qvString as bytes, a file's bytes, a SHA-512 crypt hash
// for the store's passwd file (made by openssl), and the message files of a folder.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"

template <class F>
std::pair<uint16_t, std::string> Raised(F&& f) {
  try {
    f();
  } catch (qvExFull& e) {
    std::unique_ptr<qvString> text(e.String());
    return {e.FirstResId(), text ? std::string(static_cast<const char*>(*text)) : std::string()};
  }
  return {0, ""};
}

inline std::string Text(const qvString& s) { return static_cast<const char*>(s); }

inline std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string OpensslHash(const std::string& password) {
  FILE* p = ::popen(("openssl passwd -6 '" + password + "'").c_str(), "r");
  char line[512] = {};
  const bool got = p && std::fgets(line, sizeof line, p) != nullptr;
  if (p) ::pclose(p);
  std::string hash = got ? line : "";
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return hash;
}

// The .msg files of a folder directory, sorted.
inline std::vector<std::filesystem::path> MessageFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".msg") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}
