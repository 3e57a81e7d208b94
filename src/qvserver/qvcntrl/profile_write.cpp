#include "qvserver/qvcntrl/profile_write.h"

#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/file_lock.h"
#include "port/paths.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

// The reader takes lines of at most this many characters and continues a longer one as a
// new line.
constexpr std::size_t kReaderLine = 511;
constexpr int kLockWaitMs = 10000;

bool HoldsLineBreaker(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0\x1a", 4)) != s.npos; }

// The key of a line as the reader takes it: leading '=' skipped, the text before the next
// '=', trailing blanks and tabs dropped.
std::string_view ReaderKey(std::string_view line) {
  while (!line.empty() && line.front() == '=') line.remove_prefix(1);
  std::string_view key = line.substr(0, line.find('='));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return key;
}

std::string_view HeaderName(std::string_view line) {
  std::size_t close = line.find(']', 1);
  return line.substr(1, close == line.npos ? line.npos : close - 1);
}

class Rewriter {
 public:
  Rewriter(std::string_view section, const char* key, const char* value) : section_(section), key_(key) {
    if (key && value) newLine_ = std::string(key) + "=" + value;
  }

  void Line(std::string_view raw) {
    if (done_) return Emit(raw);
    // A CR is part of the line end only before a line feed, as the reader loads the text.
    std::string_view s = raw;
    const bool unterminated = raw.data() == lastLine_.data() && !lastLine_.empty();
    if (!unterminated && !s.empty() && s.back() == '\r') s.remove_suffix(1);
    if (s.empty()) {
      held_.push_back(raw);
      return;
    }
    if (s.front() == '[') {
      if (inTarget_) {
        if (newLine_ && !found_) Emit(*newLine_);
        done_ = true;
        Flush();
        return Emit(raw);
      }
      Flush();
      std::string_view name = HeaderName(s);
      if (!seen_ && !name.empty() && StrEqualNoCase(name, section_)) inTarget_ = seen_ = true;
      return Emit(raw);
    }
    Flush();
    if (!inTarget_) return Emit(raw);
    if (!key_) return;  // the section is emptied
    if (!StrEqualNoCase(ReaderKey(s), key_)) return Emit(raw);
    if (newLine_) {
      Emit(*newLine_);
      done_ = true;
    }
    // A removal drops every line of the key in the section, so that none is read instead.
    found_ = true;
  }

  std::string Finish() {
    if (!done_ && inTarget_) {
      if (newLine_ && !found_) Emit(*newLine_);
      Flush();
    } else if (!done_ && !seen_ && newLine_) {
      // Blank lines at the end of the file give way to the one before the new section.
      held_.clear();
      Emit("");
      Emit("[" + std::string(section_) + "]");
      Emit(*newLine_);
    } else {
      Flush();
    }
    if (!endOmitted_) out_ += lineEnd_;
    return std::move(out_);
  }

  // The text's last line, when no line feed ends it.
  void SetUnterminatedLast(std::string_view raw) { lastLine_ = raw; }

 private:
  // Every line gets its line end when the next one is written; a last line that had none
  // gets none unless something follows it, and then one that keeps a CR at its end a CR.
  void Emit(std::string_view line) {
    out_ += lineEnd_;
    out_ += line;
    const bool bare = !lastLine_.empty() && line.data() == lastLine_.data() && line.size() == lastLine_.size();
    lineEnd_ = bare && line.back() == '\r' ? "\r\n" : "\n";
    endOmitted_ = bare;
  }
  void Flush() {
    for (std::string_view b : held_) Emit(b);
    held_.clear();
  }

  std::string_view section_;
  const char* key_;
  std::optional<std::string> newLine_;
  std::vector<std::string_view> held_;
  std::string out_;
  std::string_view lineEnd_;
  std::string_view lastLine_;
  bool endOmitted_ = false;
  bool inTarget_ = false, seen_ = false, found_ = false, done_ = false;
};

}  // namespace

bool ProfileWriteAccepts(std::string_view section, const char* key, const char* value) {
  if (section.empty() || HoldsLineBreaker(section) || section.find(']') != section.npos) return false;
  if (section.size() + 2 > kReaderLine) return false;
  if (!key) return true;
  std::string_view k(key);
  if (k.empty() || HoldsLineBreaker(k) || k.find('=') != k.npos || k.front() == '[' || k.front() == ';' ||
      k.back() == ' ' || k.back() == '\t')
    return false;
  if (!value) return true;
  std::string_view v(value);
  return !HoldsLineBreaker(v) && k.size() + 1 + v.size() <= kReaderLine;
}

std::string ProfileRewriteText(std::string_view text, std::string_view section, const char* key, const char* value) {
  // What the reader never sees is carried over behind the new text.
  std::size_t stop = text.find_first_of(std::string_view("\0\x1a", 2));
  std::string_view head = text.substr(0, stop);
  std::string_view tail = stop == text.npos ? std::string_view() : text.substr(stop);
  Rewriter w(section, key, value);
  while (!head.empty()) {
    std::size_t nl = head.find('\n');
    if (nl == head.npos) w.SetUnterminatedLast(head);
    w.Line(head.substr(0, nl));
    head.remove_prefix(nl == head.npos ? head.size() : nl + 1);
  }
  std::string out = w.Finish();
  out += tail;
  return out;
}

bool ProfileWriteString(std::string_view section, const char* key, const char* value, const char* file) {
  if (!ProfileWriteAccepts(section, key, value)) return false;
  const std::string name = (file && *file) ? std::string(file) : ProfileGetFileName();
  ProfileUnload(name.c_str());
  auto out = port::AtomicFile::OpenReplacing(name);
  if (!out) return false;
  const std::string& target = out->target();
  const std::size_t slash = target.find_last_of('/');
  const std::string dir = slash == target.npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == target.npos ? target : target.substr(slash + 1);
  auto lock = port::FileLock::Acquire(dir + "." + base + ".lock", kLockWaitMs);
  if (!lock) return false;
  std::string text;
  if (port::FileExists(target)) {
    auto old = port::ReadWholeFile(target);
    if (!old) return false;
    text = ProfileRewriteText(*old, section, key, value);
  } else {
    text = "[" + std::string(section) + "]\n";
    if (key && value) text += std::string(key) + "=" + value + "\n";
  }
  const bool ok = out->Write(text) && out->Commit();
  ProfileUnload(name.c_str());
  return ok;
}

bool ProfileWriteInt(std::string_view section, const char* key, int number, const char* file) {
  return ProfileWriteString(section, key, std::to_string(number).c_str(), file);
}
