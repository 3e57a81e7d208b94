// qvIniPrefHandler: the store's file read without a lock, changed under "<file>.lock" and
// replaced whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "lib/platform/ini_store.h"
#include "lib/platform/qvprefhandler.h"
#include "port/atomic_file.h"
#include "port/file_lock.h"

namespace {

// A store larger than this is not read, and so never rewritten from a part of it.
constexpr off_t kMaxStoreBytes = 64 << 20;
// How long a writer waits for another to finish its change.
constexpr int kLockWaitMs = 10000;

// The file's text; empty for a missing file, nothing when it cannot be read.
std::optional<std::string> ReadStore(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? std::optional<std::string>(std::string()) : std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxStoreBytes) {
    text.emplace();
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || text->size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxStoreBytes)) {
        text.reset();
        break;
      }
      if (n == 0) break;
      text->append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

// Makes the missing directories of the file, each 0700.
bool MakeParents(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) return true;
  fs::path built;
  for (const fs::path& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool qvIniPrefHandler::Change(auto&& edit) {
  if (path_.empty() || !MakeParents(path_)) return false;
  auto lock = port::FileLock::Acquire(path_ + ".lock", kLockWaitMs);
  if (!lock) return false;
  auto text = ReadStore(path_);
  if (!text) return false;
  qvIniStore store = qvIniStore::Parse(*text);
  if (!edit(store)) return true;  // nothing to change
  auto out = port::AtomicFile::Open(path_, 0600);
  return out && out->Write(store.Text()) && out->Commit();
}

int qvIniPrefHandler::Load(const qvString& section, const qvString& key, const qvString& def, qvString& out) {
  out = def;
  if (path_.empty()) return 1;
  auto text = ReadStore(path_);
  if (!text) return 1;
  const qvIniStore store = qvIniStore::Parse(*text);
  const qvIniStore::Value* v = store.Find(section, key);
  if (v && v->bytes <= kMaxValueBytes) out = v->text;
  return 1;
}

void qvIniPrefHandler::Save(const qvString& section, const qvString& key, const qvString& value) {
  Change([&](qvIniStore& store) {
    store.Set(section, key, value);
    return true;
  });
}

void qvIniPrefHandler::Delete(const qvString& section, const qvString& key) {
  Change([&](qvIniStore& store) { return store.Remove(section, key); });
}

int qvIniPrefHandler::EnumPrefs(const qvString& section, qvCollection<qvString>& names) {
  if (path_.empty()) return 1;
  auto text = ReadStore(path_);
  if (!text) return 1;
  const qvIniStore store = qvIniStore::Parse(*text);
  if (const qvIniStore::Section* s = store.FindSection(section))
    for (const qvIniStore::Value& v : s->values)
      if (IniUtf8(v.key).size() <= kMaxValueBytes) names.Append(v.key);
  return 1;
}
