// The text attachment.
#include "lib/formsexchange/fx_text_attach.h"

#include <string>

#include "lib/core/charconv.h"
#include "lib/platform/stream_file.h"

// Holds an attachment's content as text: Load replaces it with the current file's bytes, and
// SaveFromDoc writes it out again.
qvFxTextAttach::qvFxTextAttach(const qvString& text) : text_(text) { OriginalFileOnly(qvFileId(qvString(u"Text"))); }

void qvFxTextAttach::Load() {
  qvStreamFile in;
  in.Open(qvString(CurrentFile()), qvFileMode::ReadBinary());
  text_ = qvString(u"");
  std::string bytes;
  char c = 0;
  while (in.Read(&c)) bytes += c;
  in.Close();
  text_ = qvString(bytes.c_str(), static_cast<uint32_t>(bytes.size()), qvCharConverter::Default());
}

void qvFxTextAttach::SaveFromDoc(const qvFileId& file) const {
  qvStreamFile out;
  out.Open(qvString(file), qvFileMode::WriteBinary());
  // Masking with 0xff keeps the low byte: U+00E9 goes out as E9 and U+20AC as AC.
  for (uint32_t i = 0; i < text_.Length(); ++i) out.Write(static_cast<char>(text_[i] & 0xff));
  out.Close();
}
