// Temporary files of the transport (the SMTP message file) over the C library's tmpfile.
#include "lib/email/plugins/pop/pop_tempfile.h"

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_ids.h"

qvEmTempFile::~qvEmTempFile() {
  if (file_) std::fclose(file_);
}

void qvEmTempFile::Open() {
  if (file_) Close();
  file_ = std::tmpfile();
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
