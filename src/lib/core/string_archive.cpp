#include "lib/core/string_archive.h"

#include "lib/platform/stream_file.h"

void StringFileSave(const qvString& s, qvStreamFile* f, unsigned long) {
  f->BeginSerialize();
  f->WriteNum(uint32_t{0});
  f->WriteNum(s.Length());
  for (uint32_t i = 0; i < s.Length(); ++i) f->WriteNum(uint32_t{s[i]});
  f->EndSerialize();
}

// The length is not trusted for a reservation: a hostile one would allocate what the
// record cannot hold, so the text grows as its units arrive (each read past the record
// raises the stream's error).
void StringFileRead(qvString& s, qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0, length = 0;
  f->ReadNum(&version);
  f->ReadNum(&length);
  qvString text(u"");
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = 0;
    f->ReadNum(&unit);
    if (unit) text += static_cast<char16_t>(unit);
  }
  f->EndDeserialize();
  s = text;
}
