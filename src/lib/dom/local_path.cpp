/*
 * Turns document and stylesheet names into absolute local paths and tests whether a path lies
 * inside a directory. qvDomLocalPath works on the text alone, while qvDomInside consults the file
 * system for links. An empty string stands for a name that cannot be used, and qvDomInside answers
 * 0 for it.
 */
#include "lib/dom/local_path.h"

#include <filesystem>
#include <memory>

#include "lib/dom/parse_handler.h"

namespace fs = std::filesystem;

std::string qvDomUtf8(const qvString& s) {
  if (s.IsEmpty()) return std::string();
  std::unique_ptr<char[]> bytes(s.GetAllocdChar(qvDomParseHandler::gpoExpatConverter()));
  return bytes ? std::string(bytes.get()) : std::string();
}

qvString qvDomFromUtf8(const std::string& s) {
  return qvString(s.data(), static_cast<uint32_t>(s.size()), qvDomParseHandler::gpoExpatConverter());
}

std::string qvDomDirectoryOf(const qvString& fileName) {
  std::error_code ec;
  if (fileName.IsEmpty()) return fs::current_path(ec).string();
  return fs::absolute(fs::path(qvDomUtf8(fileName)), ec).parent_path().string();
}

std::string qvDomLocalPath(const std::string& name, const std::string& dir) {
  std::string path = name;
  if (path.rfind("file://", 0) == 0) {
    path = path.substr(7);
    // Dropping nine characters keeps the slash: localhost/a/b.xsl becomes /a/b.xsl. Any other host
    // leaves no leading slash and is refused below.
    if (path.rfind("localhost/", 0) == 0) path = path.substr(9);
    if (path.empty() || path[0] != '/') return std::string();
  } else {
    // Any other scheme (two letters at least, so not a drive) is a URL.
    const size_t colon = path.find(':');
    const size_t slash = path.find('/');
    if (colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash)) return std::string();
  }
  if (path.empty()) return std::string();
  fs::path p(path);
  if (p.is_relative()) p = fs::path(dir) / p;
  return p.lexically_normal().string();
}

int qvDomInside(const std::string& path, const std::string& dir) {
  if (path.empty() || dir.empty()) return 0;
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return 0;
  fs::path base = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return 0;
  // A trailing slash leaves an empty last component that would match nothing in file.
  if (base.filename().empty()) base = base.parent_path();
  auto b = base.begin(), f = file.begin();
  for (; b != base.end(); ++b, ++f)
    if (f == file.end() || *b != *f) return 0;
  // Whole components are compared, so /data/in does not contain /data/input/x, and a directory
  // does not lie inside itself.
  return f != file.end();
}
