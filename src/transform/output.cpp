/*
 * Output gathers in a buffer that goes to the file in blocks, and the first error number is kept
 * for the fault message. TransOutputWrite stands in front and keeps a leading page command in the
 * context until its next call. Commit flushes the buffer but not that held command.
 */
#include "transform/output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "runtime/strutil.h"
#include "transform/agent.h"

int OutputSink::Open(const std::string& name) {
  name_ = name;
  errno = 0;
  std::optional<port::AtomicFile> opened = port::AtomicFile::Open(name);
  if (!opened) {
    error_ = errno;
    return 105;
  }
  file_.emplace(std::move(*opened));
  return 0;
}

bool OutputSink::Flush() {
  // The buffer is emptied even after a failed write, so failed_ stays set to keep a later, empty
  // Flush from reporting success.
  if (!buffer_.empty() && !file_->Write(buffer_)) {
    failed_ = true;
    if (error_ == 0) error_ = file_->error();
  }
  buffer_.clear();
  return !failed_;
}

bool OutputSink::Write(std::string_view bytes) {
  if (memory_) {
    text.append(bytes);
    return true;
  }
  if (!file_ || failed_) return false;
  buffer_.append(bytes);
  // Smaller amounts just wait, so a disk error may surface only in a later Write or in Commit.
  return buffer_.size() < 65536 || Flush();
}

int OutputSink::Commit() {
  if (memory_) return 0;
  if (!file_) return 132;
  const bool ok = Flush() && file_->Commit();
  if (!ok && error_ == 0) error_ = file_->error();
  if (!ok) file_->Withdraw();  // linked, but its directory not synced: no output of a failure
  file_.reset();
  return ok ? 0 : 132;
}

int OutputSink::ReportFault(int n) const { return TransFileFault(n, name_, error_); }

namespace {

// The length of the page command the text begins with, 0 when none.
std::size_t PageCommand(const TransContext& c, std::string_view text) {
  if (text.empty() || text[0] != c.special.prefix) return 0;
  for (const char* word : {"page 1", "eject", "page"}) {
    const std::string_view w(word);
    // The newline must follow directly: with prefix ^, "^page\n" gives 4 + 2 = 6, but "^page 2\n"
    // gives 0.
    if (text.size() >= w.size() + 2 && StrEqualNoCase(text.substr(1, w.size()), w) && text[w.size() + 1] == '\n')
      return w.size() + 2;
  }
  return 0;
}

}  // namespace

int TransOutputWrite(TransContext& c, std::string_view text) {
  if (c.output == nullptr) return 163;
  if (c.firstText) {
    c.firstText = false;
    text.remove_prefix(PageCommand(c, text));
  }
  if (!c.heldCommand.empty()) {
    if (!c.output->Write(c.heldCommand)) return 163;
    c.heldCommand.clear();
  }
  // Of two commands in successive calls, the first was written above and the second is now held.
  if (const std::size_t n = PageCommand(c, text); n != 0) {
    c.heldCommand.assign(1, c.special.prefix);
    for (std::size_t i = 1; i < n; ++i) c.heldCommand += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    text.remove_prefix(n);
  }
  if (!text.empty() && !c.output->Write(text)) return 163;
  return 0;
}
