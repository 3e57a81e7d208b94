/*
 * Works on the text of paths alone and never asks the file system. Most functions look for the
 * last separator, or the last dot after it, and cut or join there. The 8.3 checks split a name at
 * its last dot and pass both halves through one character and length test, whose result codes they
 * combine.
 */
#include "runtime/pathutil.h"

#include <cstring>

bool PathIsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::size_t PathFindLastSeparator(std::string_view path) { return path.find_last_of("\\/:"); }

std::string_view PathFindFileName(std::string_view path) {
  std::size_t sep = PathFindLastSeparator(path);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::size_t PathFindExtension(std::string_view path) {
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return dot;
  std::size_t sep = PathFindLastSeparator(path);
  // A dot before the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
  // separator at 3, so there is no extension. A leading dot does count, which makes ".abc" all
  // extension.
  return (sep != std::string_view::npos && sep > dot) ? std::string_view::npos : dot;
}

std::string PathGetExtension(std::string_view path) {
  std::size_t dot = PathFindExtension(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1, 3));
}

void PathRemoveExtension(std::string& path) {
  if (std::size_t dot = PathFindExtension(path); dot != std::string::npos) path.resize(dot);
}

void PathAddExtension(std::string& path, std::string_view ext) {
  if (PathFindExtension(path) != std::string::npos) return;
  path += '.';
  path += ext;
}

std::string PathGetBaseName(std::string_view path) {
  std::string name(PathFindFileName(path));
  PathRemoveExtension(name);
  return name;
}

std::string PathGetDirectory(std::string_view path) {
  std::size_t sep = PathFindLastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

void PathStripDir(std::string& path) { path = std::string(PathFindFileName(path)); }

void PathRemoveLastPart(std::string& path) {
  // The separator goes too: "/a/b" becomes "/a", but "/a" becomes empty, and "C:file" stays as it
  // is.
  if (std::size_t sep = path.find_last_of("\\/"); sep != std::string::npos) path.resize(sep);
}

void PathAddSeparator(std::string& path) {
  // An empty path is left empty, as a separator would turn it into the root directory.
  if (!path.empty() && !PathIsSeparator(path.back())) path += kPathSeparator;
}

void PathPrependDir(std::string& path, std::string_view dir) {
  if (dir.empty()) return;
  std::string joined(dir);
  PathAddSeparator(joined);
  path = joined + path;
}

bool PathIsAbsolute(const char* path) {
  if (!path) return false;
  // A colon counts wherever it stands, so "ab:c" is absolute as well; an empty string is not.
  return PathIsSeparator(path[0]) || std::string_view(path).find(':') != std::string_view::npos;
}

int FileNamePartCheck(std::size_t limit, const char* text, std::size_t length, bool refuseDel) {
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned, so that bytes from 0x80 up pass the comparison with '!' instead of being negative
    // where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < '!' || (refuseDel && c == 0x7F) || std::strchr("/:?*<>|", c) != nullptr) return -1;
  }
  // Tested after the loop, so a refused character outranks excess length.
  return length > limit ? -2 : 0;
}

int FileNameCheck(std::string_view name, bool refuseDel) {
  const std::size_t dot = name.rfind('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  const int b = FileNamePartCheck(8, base.data(), base.size(), refuseDel);
  const int e = FileNamePartCheck(3, ext.data(), ext.size(), refuseDel);
  // Both halves are checked before answering: for "longfilename.a?b" the base gives -2, but the
  // extension's -1 wins.
  if (b == -1 || e == -1) return -1;
  return b != 0 ? b : e;
}

int ValidateFileName83(std::string_view path) { return FileNameCheck(PathFindFileName(path), true); }

int CheckNamePart(std::size_t max, const char* text, std::size_t length) {
  return FileNamePartCheck(max, text, length, true);
}

int PathRootPrefix(std::string_view path, int n, std::string& out) {
  std::size_t i = 0;
  if (path.size() >= 2 && PathIsSeparator(path[0]) && PathIsSeparator(path[1])) {
    i = 2;
    while (i < path.size() && !PathIsSeparator(path[i])) ++i;  // the machine name
  } else if (path.size() >= 2 && path[1] == ':') {
    i = 2;
  }
  // The separator that closes the root is passed over here and does not count towards n; without a
  // root, a single leading separator is passed over likewise.
  if (i < path.size() && PathIsSeparator(path[i])) ++i;
  if (n <= 0) {
    out = std::string(path.substr(0, i));
    return 1;
  }
  // With "//srv/a/b" the scan starts at 6, after "//srv/". For n = 1 the separator at 7 ends the
  // copy, giving "//srv/a"; for n = 2 none is left, so the whole path goes out with 0.
  int found = 0;
  for (std::size_t j = i; j < path.size(); ++j) {
    if (PathIsSeparator(path[j]) && ++found == n) {
      out = std::string(path.substr(0, j));
      return 1;
    }
  }
  out = std::string(path);
  return 0;
}
