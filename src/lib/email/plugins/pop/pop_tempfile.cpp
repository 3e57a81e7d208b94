// Temporary files of the transport (the SMTP message file) over the port's temporary
// files: unnamed where the file system can make one, otherwise named and unlinked at
// once; either way only the open file leads to it.
#include "lib/email/plugins/pop/pop_tempfile.h"

#include <unistd.h>

#include <optional>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_ids.h"
#include "port/tempfile.h"

namespace {

std::optional<port::TempFile> NewUnnamedFile() {
  if (std::optional<port::TempFile> unnamed = port::TempFile::CreateUnnamed("", "qvbpop")) return unnamed;
  std::optional<port::TempFile> named = port::TempFile::Create("", "qvbpop");
  if (named && named->Unlink()) return named;
  return std::nullopt;
}

}  // namespace

qvEmTempFile::~qvEmTempFile() {
  if (file_) std::fclose(file_);
}

void qvEmTempFile::Open() {
  if (file_) Close();
  const std::optional<port::TempFile> made = NewUnnamedFile();
  const int fd = made ? ::dup(made->fd()) : -1;
  if (fd >= 0) {
    file_ = ::fdopen(fd, "w+b");
    if (!file_) ::close(fd);
  }
  if (!file_) QvExThrow(kPopFileOpen);
}

void qvEmTempFile::Write(std::string_view data) {
  if (!file_ || std::fwrite(data.data(), 1, data.size(), file_) != data.size()) QvExThrow(kPopFileWrite);
}

bool qvEmTempFile::Rewind() { return file_ && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0; }

long qvEmTempFile::Read(char* buffer, std::size_t size) {
  if (!file_) return -1;
  const std::size_t n = std::fread(buffer, 1, size, file_);
  if (n == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(n);
}

void qvEmTempFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) QvExThrow(kPopFileClose);
}
