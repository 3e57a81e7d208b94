#include "runtime/pathutil.h"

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
  if (std::size_t sep = path.find_last_of("\\/"); sep != std::string::npos) path.resize(sep);
}

void PathAddSeparator(std::string& path) {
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
  return PathIsSeparator(path[0]) || std::string_view(path).find(':') != std::string_view::npos;
}
