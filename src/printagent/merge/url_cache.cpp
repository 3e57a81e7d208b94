// Index file "qvurlcch.idx": text, one line per cached URL, at most 8192 bytes a line.
//
//   field          form
//   URL            "..."   '"' and '\' written as \" and \\; no byte below 0x20
//   blank
//   local copy     "..."   full name of the copy, escaped like the URL
//   blank
//   stored         decimal seconds since 1970 when the line was written
//   blank
//   last modified  decimal seconds since 1970 from Last-Modified, 0 when none
//   blank
//   size           decimal bytes
//   line feed
//
// The reader's tokenizer also passes over ',', ';' and '=', takes <...> tokens and bare
// words and skips (...) comments, so lines written by hand read as well.
#include "printagent/merge/url_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"

namespace {

// Append measures a line with its line feed and SplitLines without it, so a line short enough to
// be written also passes the reader's check.
constexpr size_t kMaxIndexLine = 8192;

// Escapes just the two characters that NextToken treats specially inside quotes: a"b is written as
// "a\"b" and read back as a"b. Line feeds pass through as they are, so a name must hold none, or
// SplitLines would cut the line there.
void AppendQuoted(std::string& out, std::string_view v) {
  out += '"';
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void AppendNumber(std::string& out, long v) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 bytes suffice; to_chars
  // writes no terminating zero, hence the append up to end.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec == std::errc()) out.append(buf, end);
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '\r'; }

// The next token of line at pos; false when the line has none left or a quote is open.
bool NextToken(std::string_view line, size_t& pos, std::string& token) {
  token.clear();
  // Separators and comments may alternate before a token, so after each comment the separators are
  // skipped again.
  for (;;) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    if (pos >= line.size()) return false;
    if (line[pos] != '(') break;
    const size_t close = line.find(')', pos);
    if (close == std::string_view::npos) return false;
    pos = close + 1;
  }
  const char first = line[pos];
  if (first == '"') {
    for (++pos; pos < line.size(); ++pos) {
      char c = line[pos];
      // An empty pair of quotes also ends here, as an empty token with true; ParseIndexLine
      // refuses empty names itself.
      if (c == '"') {
        ++pos;
        return true;
      }
      if (c == '\\') {
        if (++pos >= line.size()) return false;
        c = line[pos];
      }
      token += c;
    }
    return false;
  }
  if (first == '<') {
    const size_t close = line.find('>', pos);
    if (close == std::string_view::npos) return false;
    token.assign(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return true;
  }
  const size_t start = pos;
  while (pos < line.size() && !IsSeparator(line[pos])) ++pos;
  token.assign(line.substr(start, pos - start));
  return true;
}

// Leaves pos on the first character behind the number without judging it: 12x gives 12 and stops
// at x, where the next ReadLong or the end check in ParseIndexLine fails. A value too large for
// long fails here.
bool ReadLong(std::string_view line, size_t& pos, long& v) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  const char* b = line.data() + pos;
  auto [p, ec] = std::from_chars(b, line.data() + line.size(), v);
  if (ec != std::errc() || p == b) return false;
  pos += static_cast<size_t>(p - b);
  return true;
}

// A last line without a line feed still counts, while a closing line feed adds no empty line:
// "a\nb" and "a\nb\n" both give a and b. Overlong lines are left out.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start <= kMaxIndexLine) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string FormatIndexLine(const UrlCacheEntry& e) {
  std::string out;
  AppendQuoted(out, e.url);
  out += ' ';
  AppendQuoted(out, e.localFile);
  for (long v : {e.stored, e.lastModified, e.size}) {
    out += ' ';
    AppendNumber(out, v);
  }
  out += '\n';
  return out;
}

std::optional<UrlCacheEntry> ParseIndexLine(std::string_view line) {
  if (line.size() > kMaxIndexLine) return std::nullopt;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  UrlCacheEntry e;
  size_t pos = 0;
  if (!NextToken(line, pos, e.url) || !NextToken(line, pos, e.localFile)) return std::nullopt;
  if (e.url.empty() || e.localFile.empty()) return std::nullopt;
  if (!ReadLong(line, pos, e.stored) || !ReadLong(line, pos, e.lastModified) || !ReadLong(line, pos, e.size))
    return std::nullopt;
  while (pos < line.size() && IsSeparator(line[pos])) ++pos;
  if (pos != line.size()) return std::nullopt;
  return e;
}

bool CreateDirectoryTree(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // create_directories also returns false for a directory that already exists, so its result is
  // not used and is_directory decides.
  std::filesystem::create_directories(p, ec);
  return std::filesystem::is_directory(p, ec);
}

std::optional<UrlCache> UrlCache::Open(std::string_view dir, int lockWaitSec) {
  if (!CreateDirectoryTree(dir)) return std::nullopt;
  // Trailing slashes go, so that Lookup can compare dir_ with a copy's parent_path as text:
  // /var/c// becomes /var/c. The size check keeps "/" from becoming empty.
  std::string d(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return UrlCache(std::move(d), lockWaitSec > 0 ? lockWaitSec : 10);
}

// The lock is held while the returned object lives, so callers keep it in a local until their
// index work is done. Code already holding it calls RemoveLocked, since Remove would ask for it a
// second time.
std::optional<port::FileLock> UrlCache::Lock() const {
  return port::FileLock::Acquire(dir_ + "/qvurlcch.lck", lockWaitSec_ * 1000);
}

// Both directories are resolved before the comparison, so a path that reaches the cache through a
// symbolic link still matches. The last component is not resolved: lstat examines the name itself,
// and a link, a directory or a missing file gives false.
bool UrlCache::IsOwnCopy(std::string_view path) const {
  const std::filesystem::path p(path);
  if (!p.has_filename() || p.filename() == "." || p.filename() == "..") return false;
  std::error_code ec;
  const auto parent = std::filesystem::weakly_canonical(p.parent_path(), ec);
  if (ec) return false;
  const auto own = std::filesystem::weakly_canonical(std::filesystem::path(dir_), ec);
  if (ec || parent != own) return false;
  struct stat st {};
  const std::string name(path);
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CacheLookup UrlCache::Lookup(std::string_view url, UrlCacheEntry& found) {
  if (!port::FileExists(IndexPath())) return CacheLookup::kNotFound;
  auto lock = Lock();
  if (!lock) return CacheLookup::kFailed;
  const auto text = port::ReadWholeFile(IndexPath());
  if (!text) return CacheLookup::kFailed;
  bool gone = false;
  for (const std::string& line : SplitLines(*text)) {
    auto e = ParseIndexLine(line);
    if (!e || e->url != url) continue;
    // The first usable line wins, so a newer line behind it would stay unseen; that is why
    // FetchThroughCache removes the old lines before it appends.
    if (IsOwnCopy(e->localFile)) {
      found = std::move(*e);
      return CacheLookup::kFound;
    }
    const std::filesystem::path copy(e->localFile);
    std::error_code ec;
    if (copy.parent_path() == std::filesystem::path(dir_) && !std::filesystem::exists(copy, ec)) gone = true;
  }
  // Cleaning waits until the whole index has been searched, because a later line of the same URL
  // may still be usable.
  if (gone && !RemoveLocked(url, {})) return CacheLookup::kFailed;
  return CacheLookup::kNotFound;
}

bool UrlCache::Append(const UrlCacheEntry& e) {
  const std::string line = FormatIndexLine(e);
  if (line.size() > kMaxIndexLine) return false;
  auto lock = Lock();
  if (!lock) return false;
  const std::string path = IndexPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  ssize_t w;
  do {
    // Repeated only when a signal came before anything was written. A partial write is not
    // continued; the size comparison below turns it into a failure.
    w = ::write(fd, line.data(), line.size());
  } while (w < 0 && errno == EINTR);
  const bool closed = ::close(fd) == 0;
  return closed && w == static_cast<ssize_t>(line.size());
}

bool UrlCache::Remove(std::string_view url, std::string_view keepFile) {
  auto lock = Lock();
  if (!lock) return false;
  return RemoveLocked(url, keepFile);
}

bool UrlCache::RemoveLocked(std::string_view url, std::string_view keepFile) {
  const auto text = port::ReadWholeFile(IndexPath());
  // With no index there is nothing to remove, which counts as success; an index that exists but
  // cannot be read is a failure.
  if (!text) return !port::FileExists(IndexPath());
  auto out = port::AtomicFile::Open(IndexPath());
  if (!out) return false;
  std::vector<std::string> doomed;
  for (const std::string& line : SplitLines(*text)) {
    auto e = ParseIndexLine(line);
    if (!e) continue;  // a torn append is dropped with the rewrite
    if (e->url != url) {
      if (!out->Write(FormatIndexLine(*e))) return false;
      continue;
    }
    // An empty keepFile spares nothing, since ParseIndexLine lets no line with an empty localFile
    // through.
    if (e->localFile != keepFile && IsOwnCopy(e->localFile)) doomed.push_back(e->localFile);
  }
  if (!out->Commit()) return false;
  // Copies are deleted only after the new index is committed; a failed rewrite must not leave the
  // old index naming files already gone.
  for (const std::string& f : doomed) port::RemoveFile(f);
  return true;
}
