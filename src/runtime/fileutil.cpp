#include "runtime/fileutil.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "port/atomic_file.h"
#include "port/clock.h"
#include "port/file.h"
#include "port/paths.h"
#include "port/tempfile.h"
#include "runtime/pathutil.h"
#include "runtime/text_form.h"

bool FileExists(std::string_view path) { return port::FileExists(path); }

bool FileMove(std::string_view from, std::string_view to) { return port::MoveFile(from, to); }

std::optional<std::string> FileGetTempNameExt(std::string_view dir, const char* prefix, std::string_view ext) {
  std::string pre = (prefix && std::strlen(prefix) >= 3) ? std::string(prefix, 3) : std::string("QVX");
  std::string suffix = ext.empty() ? std::string() : "." + std::string(ext);
  auto tmp = port::TempFile::Create(dir, pre, suffix);
  if (!tmp) return std::nullopt;
  return tmp->Keep();
}

std::optional<std::string> FileGetTempName(std::string_view dir, const char* prefix) {
  return FileGetTempNameExt(dir, prefix, {});
}

namespace {

// The first of the 26 candidate names (letters a..z) that take tries, or nothing.
template <typename Take>
std::optional<std::string> FirstUniqueName(std::string_view dir, const char* prefix, const char* ext, Take take) {
  std::string pre = (prefix && std::strlen(prefix) >= 2) ? std::string(prefix, 2) : std::string("qv");
  auto now = port::Now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    char name[96];
    std::snprintf(name, sizeof name, "%2.2s%lX%lX%lX%c", pre.c_str(), static_cast<unsigned long>(port::ProcessId()),
                  static_cast<unsigned long>(secs), static_cast<unsigned long>(millis), letter);
    std::string path = name;
    PathAddExtension(path, ext ? ext : "");
    PathPrependDir(path, dir);
    if (take(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FileMakeUniqueName(std::string_view dir, const char* prefix, const char* ext) {
  // Made exclusively, so that no other process can take the same name meanwhile.
  return FirstUniqueName(dir, prefix, ext, [](const std::string& path) { return bool(port::File::Open(path, "wx")); });
}

std::optional<std::string> FileChooseUniqueName(std::string_view dir, const char* prefix, const char* ext) {
  // A directory that is not there has no free name (errno says why), as for the made names.
  struct stat in {};
  if (!dir.empty() && ::stat(port::MapPath(dir).c_str(), &in) != 0) return std::nullopt;
  if (!dir.empty() && !S_ISDIR(in.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  // A name taken by a link too, even one that leads nowhere.
  return FirstUniqueName(dir, prefix, ext, [](const std::string& path) {
    struct stat st {};
    return ::lstat(port::MapPath(path).c_str(), &st) != 0 && errno == ENOENT;
  });
}

// An XML document is known by its declaration or, without one (the declaration is optional:
// Python's ElementTree and canonical XML write none), by what may begin a document: blanks,
// then a comment, a document type declaration or the root element's start tag. Field-
// nominated data never begins so: its lines begin with the command prefix or a value.
bool IsXMLFile(std::FILE* file) {
  char head[256] = {};
  std::rewind(file);
  const std::size_t n = std::fread(head, 1, sizeof head, file);
  const TextHead form = SniffTextHead(std::string_view(head, n));
  std::fseek(file, static_cast<long>(form.markLength), SEEK_SET);
  // UTF-16 is read unit by unit: "<?xml" is 10 bytes there, each letter beside a 0.
  const std::size_t step = IsUtf16(form.encoding) ? 2 : 1;
  const std::size_t low = form.encoding == TextEncoding::kUtf16BE ? 1 : 0;
  std::size_t at = form.markLength;
  // The unit at i units past at, or -1 past the head or for a UTF-16 unit above 0xFF.
  auto unit = [&](std::size_t i) -> int {
    const std::size_t p = at + i * step;
    if (p + step > n) return -1;
    if (step == 2 && head[p + 1 - low] != 0) return 0x100;
    return static_cast<unsigned char>(head[p + low]);
  };
  auto startsWith = [&](std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      const int c = unit(i);
      if (c < 0 || c > 0xFF || std::tolower(c) != std::tolower(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
  };
  if (startsWith("<?xml")) return true;
  for (int c = unit(0); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = unit(0)) at += step;
  if (unit(0) != '<') return false;
  if (startsWith("<!--") || startsWith("<!doctype")) return true;
  // A start tag: a name begins with a letter, '_', ':' or a character past ASCII.
  const int c = unit(1);
  return c >= 0x80 || c == '_' || c == ':' || std::isalpha(c);
}

bool CopyFileOver(std::string_view source, std::string_view target) {
  port::File in = port::File::Open(source, "r");
  if (!in) return false;
  auto out = port::AtomicFile::OpenReplacing(target);
  if (!out) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
    if (!out->Write(std::string_view(buffer, n))) return false;
  return !std::ferror(in.get()) && out->Commit();
}
