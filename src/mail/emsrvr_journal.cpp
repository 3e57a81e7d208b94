// The mail reader's journal: every selected message's job files appear once and whole.
//
// Files in the journal directory (<state dir>/mail-reader/journal), one entry a message,
// named by two 64-bit hashes of the message's reference (hex):
//   <key>.pending   committed, files not all in place yet
//   <key>.done      the message's files are in place; the message is never written again
// An entry's lines (tab-separated; "\\", "\t" and "\n" escaped in texts):
//   ref   <reference>
//   file  <temporary path> <final path> <1 for a data file, else 0>
// Job files are written in <target dir>/.qvemsrvr/ (a directory, which no job server
// FileSpec lists), synced, then the entry is committed (temporary entry file, rename),
// then each file is renamed into place without replacing another (saved files first, data
// files last: the job server starts on the data file), then the entry is renamed to done.
// The reader does this for a batch of messages at a time: all their job files synced side
// by side, then their entries committed. The entries (each synced) and the directories
// (each synced) reach the disk together at Flush(), which the reader calls before it
// deletes the batch's messages, and so before anything that lets the server carry a
// deletion out (the POP3 session's QUIT):
// a reader killed at any moment leaves complete entries (the kernel has them), and a
// machine that loses power before a flush still has the messages in the mailbox. At
// start, pending entries are completed and files left in the staging directories are
// removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_text.h"
#include "port/file.h"
#include "port/file_claim.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace {

uint64_t Fnv(const std::string& s, uint64_t basis) {
  uint64_t h = basis;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Key(const std::string& reference) {
  char out[40];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(Fnv(reference, 14695981039346656037ull)),
                static_cast<unsigned long long>(Fnv(reference + "\x01", 0x84222325cbf29ce4ull)));
  return out;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

[[noreturn]] void Fail(const std::string& file, int error) {
  qvFormat f(kSrMsgJournal);
  f << QvEmtText(file) << QvEmtText(std::strerror(error));
  QvExThrow(f);
}

struct Entry {
  std::string reference;
  std::vector<qvSrJournal::File> files;
};

bool ReadEntry(const std::string& path, Entry& entry) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> parts;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '\t')) parts.push_back(Unescape(part));
    if (parts.size() == 2 && parts[0] == "ref") entry.reference = parts[1];
    else if (parts.size() == 4 && parts[0] == "file") entry.files.push_back({parts[1], parts[2], parts[3] == "1"});
  }
  return true;
}

// A free name beside wanted: wanted itself, else "<stem>-2<ext>", "-3" ...
std::string FreeName(const std::string& wanted, int attempt) {
  if (attempt == 0) return wanted;
  const fs::path p(wanted);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(attempt + 1) + p.extension().string())).string();
}

// Puts every file whose temporary still exists in place, saved files first, each final
// becoming the name it was placed as; dirs gets the directories written (for the caller to
// sync). All or none: when one cannot be placed, those placed by this call go back to
// their temporaries (a message is never half in place), and the failure is raised. A
// temporary that is gone was placed before when an interrupted entry is completed
// (recovering), and is a failure when the entry was just committed.
void PlaceFiles(std::vector<qvSrJournal::File>& files, std::set<std::string>& dirs, bool recovering) {
  std::vector<std::pair<qvSrJournal::File*, std::string>> placedNow;
  for (int pass = 0; pass < 2; ++pass)
    for (qvSrJournal::File& f : files) {
      if (f.data != (pass == 1)) continue;
      std::error_code ec;
      if (recovering && !fs::exists(f.temporary, ec)) continue;  // placed before
      int rc = EEXIST;
      std::string placed;
      for (int attempt = 0; rc == EEXIST && attempt < 1000; ++attempt)
        rc = port::RenameNoReplace(f.temporary, placed = FreeName(f.final, attempt));
      if (rc != 0) {
        for (auto it = placedNow.rbegin(); it != placedNow.rend(); ++it) {
          port::RenameNoReplace(it->first->final, it->first->temporary);
          it->first->final = it->second;
        }
        // A staged file that is gone is named itself; else the place it could not take.
        Fail(rc == ENOENT && !fs::exists(f.temporary, ec) ? f.temporary : f.final, rc);
      }
      placedNow.emplace_back(&f, f.final);
      f.final = placed;
      dirs.insert(fs::path(f.final).parent_path().string());
    }
}

}  // namespace

bool QvEmSrvrWriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

qvSrJournal::qvSrJournal(std::string dir) : dir_(std::move(dir)) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) Fail(dir_, ec.value());
}

std::string qvSrJournal::EntryPath(const std::string& reference, const char* state) const {
  return (fs::path(dir_) / (Key(reference) + state)).string();
}

bool qvSrJournal::Done(const std::string& reference) const {
  Entry entry;
  return ReadEntry(EntryPath(reference, ".done"), entry) && entry.reference == reference;
}

void qvSrJournal::Commit(const std::string& reference, std::vector<File>& files) {
  std::string text = "ref\t" + Escape(reference) + "\n";
  for (const File& f : files)
    text += "file\t" + Escape(f.temporary) + "\t" + Escape(f.final) + "\t" + (f.data ? "1" : "0") + "\n";
  std::optional<port::TempFile> temp = port::TempFile::Create(dir_, ".entry-");
  if (!temp) Fail(dir_, errno);
  if (!QvEmSrvrWriteAll(temp->fd(), text)) Fail(temp->path(), errno ? errno : EIO);
  const std::string pending = EntryPath(reference, ".pending"), done = EntryPath(reference, ".done");
  std::error_code ec;
  fs::rename(temp->path(), pending, ec);
  if (ec) Fail(pending, ec.value());
  temp->Keep();
  unflushed_.insert(dir_);
  try {
    PlaceFiles(files, unflushed_, false);
  } catch (...) {
    // Nothing of the message is in place: the entry goes, and the message stays.
    fs::remove(pending, ec);
    throw;
  }
  fs::rename(pending, done, ec);
  if (ec) Fail(done, ec.value());
  unflushedEntries_.push_back(done);
}

std::vector<int> QvEmSrvrSyncFiles(const std::vector<std::string>& files) {
  std::vector<int> result(files.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        result[i] = errno;
        continue;
      }
      while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        result[i] = errno;
        break;
      }
      ::close(fd);
    }
  };
  // Syncs that wait side by side share the disk's cache flushes; one after the other,
  // each waits for a flush of its own.
  constexpr size_t kSideBySide = 8;
  std::vector<std::thread> helpers;
  for (size_t n = 1; n < std::min(kSideBySide, files.size()); ++n) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: fewer at a time
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  return result;
}

void qvSrJournal::Flush() {
  // Exactly what the entries need, not the whole file system (a sync of it waits for
  // every other writer's data too): each entry's text (the job files' own data was synced
  // before their entry named them), then each directory whose names changed.
  const std::vector<int> synced = QvEmSrvrSyncFiles(unflushedEntries_);
  for (size_t i = 0; i < synced.size(); ++i)
    if (synced[i] != 0 && synced[i] != ENOENT) Fail(unflushedEntries_[i], synced[i]);  // ENOENT: forgotten since
  unflushedEntries_.clear();
  for (const std::string& d : unflushed_)
    if (const int rc = port::SyncDirectory(d); rc != 0) Fail(d, rc);
  unflushed_.clear();
}

void qvSrJournal::Recover(const std::vector<std::string>& dirs) {
  std::set<std::string> staging;
  for (const std::string& d : dirs) staging.insert((fs::path(d) / ".qvemsrvr").string());
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir_, ec)) {
    const std::string path = item.path().string();
    if (item.path().filename().string().rfind(".entry-", 0) == 0) {
      fs::remove(item.path(), ec);  // an entry never committed
      continue;
    }
    if (item.path().extension() != ".pending") continue;
    Entry entry;
    if (!ReadEntry(path, entry)) continue;
    for (const File& f : entry.files) staging.insert(fs::path(f.temporary).parent_path().string());
    std::set<std::string> placed;
    try {
      PlaceFiles(entry.files, placed, true);
    } catch (qvException& e) {
      // Its message is still in the mailbox (it is deleted only once its entry is done):
      // the entry goes with its staged files, and the message is taken again.
      fs::remove(item.path(), ec);
      if (auto* env = qvEmtEnvironment::Current()) env->ReportException(e, 1);
      continue;
    }
    for (const std::string& d : placed) port::SyncDirectory(d);
    fs::rename(path, fs::path(path).replace_extension(".done"), ec);
    if (auto* env = qvEmtEnvironment::Current()) env->Trace(1, kSrMsgRecovered, QvEmtText(entry.reference));
  }
  port::SyncDirectory(dir_);
  for (const std::string& s : staging)
    for (const auto& item : fs::directory_iterator(s, ec)) fs::remove(item.path(), ec);
}

void qvSrJournal::Prune(const std::vector<std::string>& present) {
  std::set<std::string> keys;
  for (const std::string& r : present) keys.insert(Key(r) + ".done");
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir_, ec))
    if (item.path().extension() == ".done" && !keys.count(item.path().filename().string())) fs::remove(item.path(), ec);
}
