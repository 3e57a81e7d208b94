// qvMsFileIdImpl: the file-system operations of a file id, on the Linux path that
// port::MapPath makes of its qualified text, which is also its UserName(). Read-only is
// the absence of every write permission bit. A failure raises the operation's id, then
// 16652 with the name and 16751 with the system's text for the error; nothing is changed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvtime.h"
#include "lib/platform/fileid.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/mutex.h"
#include "port/clock.h"
#include "port/file_claim.h"
#include "port/paths.h"
#include "port/tempfile.h"

namespace {

constexpr uint16_t kDeleteFailed = 16748;
constexpr uint16_t kRenameFailed = 16749;
constexpr uint16_t kCopyFailed = 16753;
constexpr uint16_t kMakeDirFailed = 16758;
constexpr uint16_t kRemoveDirFailed = 16759;
constexpr uint16_t kReadOnlyFailed = 16760;
constexpr uint16_t kNoFreeName = 16588;

// The signature of a compound document.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool HasCompoundSignature(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[8];
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return n == sizeof head && std::memcmp(head, kCompoundSignature, sizeof head) == 0;
}

// Windows wildcards: '*' any run, '?' one character, case ignored; "*.*" matches every
// name, with or without a dot.
bool WildcardMatch(const char16_t* pattern, uint32_t pn, const char16_t* name, uint32_t nn) {
  uint32_t p = 0, n = 0, starP = UINT32_MAX, starN = 0;
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  while (n < nn) {
    if (p < pn && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p, ++n;
    } else if (p < pn && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != UINT32_MAX) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pn && (pattern[p] == u'*' || pattern[p] == u'.')) ++p;
  return p == pn;
}

// The thread, the date and the time of day to the millisecond, and the counter: each in
// base 16 with its last digit moved up by 16 (g to v), which also ends the number.
void AppendTempNumber(qvString& out, uint64_t v) {
  static const char16_t digits[] = u"0123456789abcdefghijklmnopqrstuv";
  char16_t buf[24];
  int n = 0;
  buf[n++] = digits[(v & 15) + 16];
  for (v >>= 4; v; v >>= 4) buf[n++] = digits[v & 15];
  while (n) out += buf[--n];
}

uint32_t NextTempCounter() {
  static uint32_t counter = 0;
  qvAcquireMutex hold(qvMutex::Default());
  return counter++;
}

}  // namespace

std::string MappedName(const qvFileIdImpl& id) {
  const qvString user = id.qvFileIdImpl::UserName();
  return port::MapPath(static_cast<const char*>(user));
}

qvString qvMsFileIdImpl::UserName() const { return qvString(MappedName(*this).c_str()); }

int qvMsFileIdImpl::Exists() const {
  if (IsEmpty()) return 0;
  struct stat st;
  return ::stat(MappedName(*this).c_str(), &st) == 0;
}

int qvMsFileIdImpl::IsLink() const {
  struct stat st;
  return ::lstat(MappedName(*this).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int qvMsFileIdImpl::IsStructured() const { return HasCompoundSignature(MappedName(*this)); }

int qvMsFileIdImpl::FileType() const {
  const std::string path = MappedName(*this);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 2;
  return HasCompoundSignature(path) ? 1 : 0;
}

int qvMsFileIdImpl::IsReadOnly() const {
  struct stat st;
  return ::stat(MappedName(*this).c_str(), &st) != 0 || (st.st_mode & kWriteBits) == 0;
}

// Clearing read-only gives the owner write permission back; the others keep what they had.
void qvMsFileIdImpl::IsReadOnly(int on) {
  const std::string path = MappedName(*this);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) ThrowFileError(qvExFull(kReadOnlyFailed), UserName(), errno);
  const mode_t mode = on ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  if (::chmod(path.c_str(), mode & 07777) != 0) ThrowFileError(qvExFull(kReadOnlyFailed), UserName(), errno);
}

// Without force a read-only file is refused, as read-only files are elsewhere.
void qvMsFileIdImpl::Delete(int force) {
  const std::string path = MappedName(*this);
  if (IsReadOnly()) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) ThrowFileError(qvExFull(kDeleteFailed), UserName(), errno);
    if (!force && !S_ISLNK(st.st_mode)) ThrowFileError(qvExFull(kDeleteFailed), UserName(), EACCES);
  }
  if (::unlink(path.c_str()) != 0) ThrowFileError(qvExFull(kDeleteFailed), UserName(), errno);
}

void qvMsFileIdImpl::Rename(const qvFileIdImpl& to, int replace) {
  const std::string from = MappedName(*this), target = MappedName(to);
  const int err = replace ? (::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno)
                          : port::RenameNoReplace(from, target);
  if (err) ThrowFileError(qvExFull(qvFormat(kRenameFailed) << UserName() << to.UserName()), UserName(), err);
  qvFileIdImpl::Rename(to, replace);
}

// The copy is written beside the target and renamed into place, so that a reader never
// sees half a file and a failure leaves the target as it was.
void qvMsFileIdImpl::Copy(const qvFileIdImpl& to, int replace) {
  const std::string from = MappedName(*this), target = MappedName(to);
  auto fail = [&](int err) {
    ThrowFileError(qvExFull(qvFormat(kCopyFailed) << qvString(*this) << to.UserName()), UserName(), err);
  };
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(errno);
  struct stat st{};
  if (::fstat(in, &st) != 0) st.st_mode = 0600;
  std::string dir = std::filesystem::path(target).parent_path().string();
  auto temp = port::TempFile::Create(dir.empty() ? "." : dir, ".copy-");
  if (!temp) {
    const int err = errno;
    ::close(in);
    fail(err);
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      const ssize_t w = ::write(temp->fd(), buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err) break;
  }
  ::close(in);
  if (!err && ::fchmod(temp->fd(), st.st_mode & 07777) != 0) err = errno;
  if (!err) {
    err = replace ? (::rename(temp->path().c_str(), target.c_str()) == 0 ? 0 : errno)
                  : port::RenameNoReplace(temp->path(), target);
    if (!err) temp->Keep();
  }
  if (err) fail(err);
}

void qvMsFileIdImpl::MakeDir() {
  if (::mkdir(MappedName(*this).c_str(), 0777) != 0) ThrowFileError(qvExFull(kMakeDirFailed), UserName(), errno);
}

void qvMsFileIdImpl::RemoveDir(int force) {
  const std::string path = MappedName(*this);
  struct stat st;
  if (force && ::stat(path.c_str(), &st) == 0 && (st.st_mode & kWriteBits) == 0) ::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
  if (::rmdir(path.c_str()) != 0) ThrowFileError(qvExFull(kRemoveDirFailed), UserName(), errno);
}

int qvMsFileIdImpl::CreateExclusive() const {
  const int fd = ::open(MappedName(*this).c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// "_" then the four numbers, then ".tmp" unless another extension is asked for; the file
// is created under its final name, and a name that is taken moves the counter on.
void qvMsFileIdImpl::TempName(const qvString* extension) {
  qvMsFileIdImpl candidate;
  int err = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const uint32_t counter = NextTempCounter();
    const auto now = port::Now();
    const time_t seconds = port::Clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const int64_t date = (int64_t{utc.tm_year + 1900} * 366 + utc.tm_mon + 1) * 31 + utc.tm_mday - 22692032;
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 +
                       1000 * (utc.tm_sec + 60 * (utc.tm_min + 60 * utc.tm_hour));
    qvString name(u"_");
    AppendTempNumber(name, static_cast<uint64_t>(::gettid()));
    AppendTempNumber(name, static_cast<uint64_t>(date));
    AppendTempNumber(name, static_cast<uint64_t>(ms));
    AppendTempNumber(name, counter);
    name += qvString(u".tmp");
    candidate = qvString(u"");
    candidate.FileExt(name);
    candidate.LocPath(qvString(port::TempDirectory().c_str()));
    if (extension && !extension->IsEmpty()) candidate.Extension(*extension);
    err = candidate.CreateExclusive();
    if (err != EEXIST) break;
  }
  if (err) ThrowFileError(qvExFull(kNoFreeName), candidate.UserName(), err);
  *this = candidate.Text();
}

// Entries of the directory this id names, or of its path when it names a pattern.
void qvMsFileIdImpl::Enumerate(const qvString& pattern, qvStorage<qvFileId>& found) const {
  std::string dir = MappedName(*this);
  qvString match = pattern;
  while (!match.IsEmpty() && IsPathChar(match[0])) match.Swallow(0, 1);
  if (FileType() != 2) {
    std::unique_ptr<qvFileIdImpl> parent(Clone());
    parent->FileExt(qvString(u""));
    dir = parent->IsEmpty() ? std::string(".") : MappedName(*parent);
    match = FileExt();
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* entry = ::readdir(d)) {
    const qvString name(entry->d_name);
    if (WildcardMatch(match, match.Length(), name, name.Length())) found.Append(qvFileId(name));
  }
  ::closedir(d);
}

qvString qvMsFileIdImpl::GetFullPathName(const qvString& text) const {
  qvMsFileIdImpl id(text);
  std::error_code ec;
  const auto full = std::filesystem::absolute(MappedName(id), ec).lexically_normal();
  return ec ? text : qvString(full.c_str());
}
