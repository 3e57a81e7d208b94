// qvStreamFile: whole streams at once (text, copies) and windows of another stream.
#include "lib/platform/stream_file.h"
#include "lib/platform/stream_transformer.h"

namespace {

constexpr uint16_t kWindowTooFar = 16645;

}  // namespace

void qvStreamFile::ReadFile(qvString& text, uint32_t chunk) {
  (void)chunk;  // the string's blocks grow by doubling already
  text.Empty();
  qvString line;
  // LF goes in front of each line but the first, so a final line end is dropped: "a LF b LF" gives
  // "a LF b". An empty line ends the loop only at the end of the data.
  for (bool first = true;; first = false) {
    Read(line);
    if (line.IsEmpty() && AtEof()) break;
    if (!first) text += u'\n';
    text += line;
  }
}

void qvStreamFile::CopyTheFile(qvStreamFile& from) {
  unsigned char block[1024];
  while (const uint32_t n = from.Read(static_cast<void*>(block), sizeof block)) Write(static_cast<const void*>(block), n);
}

void qvStreamFile::CopyTheFile(const qvFileId& from) {
  qvStreamFile in;
  in.Open(from, qvFileMode::ReadBinary());
  CopyTheFile(in);
  in.Close();
}

// Closed explicitly because the destructor drops errors, and the last buffered bytes may fail only
// here.
void qvStreamFile::CopyTheFile(const qvFileId& to, const qvFileId& from) {
  qvStreamFile out;
  out.Open(to, qvFileMode::WriteBinary());
  out.CopyTheFile(from);
  out.Close();
}

void qvStreamFile::OpenAsSubfile(qvStreamFile& whole, uint32_t offset, uint32_t length) {
  if (IsOpen()) Close();
  if (offset > INT32_MAX) QvExThrow(kWindowTooFar);
  Open(whole.OpenFileName(), qvFileMode::ReadBinary());
  // Set before the window layer is pushed, while positions still count in the whole file;
  // afterwards they go through that layer.
  Position(qvFilePosition(static_cast<int32_t>(offset), qvFilePosition::kStart));
  PushTransformer(qvSubfileTransformer(length));
}
