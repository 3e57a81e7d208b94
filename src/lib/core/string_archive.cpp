// Strings as archive records.
#include "lib/core/string_archive.h"

#include "lib/platform/stream_file.h"

void StringFileSave(qvStreamFile* s, const qvString& text) {
  s->BeginSerialize();
  s->WriteNum(uint32_t{0});
  s->WriteNum(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) s->WriteNum(static_cast<uint16_t>(text[i]));
  s->EndSerialize();
}

void StringFileRead(qvStreamFile* s, qvString& text) {
  s->BeginDeserialize();
  uint32_t version = 0, length = 0;
  s->ReadNum(&version);
  s->ReadNum(&length);
  // Not sized from the stored length: a damaged length ends at the record's end instead
  // of asking for memory up front.
  text.Empty();
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = 0;
    s->ReadNum(&unit);
    text += static_cast<char16_t>(unit);
  }
  s->EndDeserialize();
}
