// The memory streams. A qvMemoryStreamFile writes into a block published through its cell:
// the adapter that the stream runs on is a clone of the file's own, and when it grows it
// frees the old block and stores the new address in the cell, so the file always finds the
// current one there.
#include "lib/platform/memory_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

char** NewCell() {
  auto* cell = static_cast<char**>(std::malloc(sizeof(char*)));
  if (!cell) throw qvExMemory();
  *cell = static_cast<char*>(std::malloc(qvMemoryStreamFile::kFirstBlock));
  if (!*cell) {
    std::free(cell);
    throw qvExMemory();
  }
  return cell;
}

qvFileMode MemoryWriteMode() { return {qvFileMode::kWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent}; }
qvFileMode MemoryReadMode() { return {qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent}; }

}  // namespace

void qvMemoryStreamFile::FreeBlock::operator()(char** cell) const {
  std::free(*cell);
  std::free(cell);
}

qvMemoryStreamFile::qvMemoryStreamFile()
    : cell_(NewCell()), adapter_(cell_.get(), kFirstBlock, qvFixedMemoryStreamAdapter::kDefaultGrowStep, 0), handle_(&adapter_) {
  Attach(qvStreamVariant(handle_), qvString(u""), MemoryWriteMode());
}

qvMemoryStreamFile::~qvMemoryStreamFile() {
  try {
    if (IsOpen()) Close();
  } catch (const qvException&) {
  }
}

qvString qvMemoryStreamFile::toString() {
  const qvFilePosition was = Position();
  Position(qvFilePosition(0, qvFilePosition::kStart));
  qvString text;
  ReadFile(text, 1024);
  Position(was);
  return text;
}

qvMemoryStreamFile::operator const char*() const {
  auto* self = const_cast<qvMemoryStreamFile*>(this);
  if (self->IsOpen()) self->Flush();
  return *cell_;
}

uint32_t qvMemoryStreamFile::Length() {
  const qvFilePosition was = Position();
  Position(qvFilePosition(0, qvFilePosition::kEnd));
  const int32_t length = Position().GetOffset();
  Position(was);
  return static_cast<uint32_t>(length);
}

qvFixedMemoryStreamFile::qvFixedMemoryStreamFile(const char* text) { Over(text, static_cast<uint32_t>(std::strlen(text))); }

qvFixedMemoryStreamFile::qvFixedMemoryStreamFile(const char* data, uint32_t length) { Over(data, length); }

qvFixedMemoryStreamFile::qvFixedMemoryStreamFile(const qvString& fileName) {
  qvStreamFile file;
  file.Open(fileName, qvFileMode::ReadText());
  file.Position(qvFilePosition(0, qvFilePosition::kEnd));
  const auto size = static_cast<uint32_t>(file.Position().GetOffset());
  file.Position(qvFilePosition(0, qvFilePosition::kStart));
  copy_ = std::make_unique<char[]>(size ? size : 1);
  const uint32_t got = file.Read(copy_.get(), size);
  file.Close();
  Over(copy_.get(), got);
}

// The adapter never writes: the stream is open for reading only, so a write is refused
// when its buffer goes out.
void qvFixedMemoryStreamFile::Over(const char* data, uint32_t length) {
  adapter_ = std::make_unique<qvFixedMemoryStreamAdapter>(const_cast<char*>(data), length);
  handle_ = std::make_unique<qvStreamAdapter>(adapter_.get());
  Attach(qvStreamVariant(*handle_), qvString(u""), MemoryReadMode());
}

qvFixedMemoryStreamFile::~qvFixedMemoryStreamFile() {
  try {
    if (IsOpen()) Close();
  } catch (const qvException&) {
  }
}
