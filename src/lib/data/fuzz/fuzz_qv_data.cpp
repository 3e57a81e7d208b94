// Random bytes as field-nominated data text, as an archive and as markup: a numbered error
// or a tree; a tree written in types 1, 2 and 4 reads back to the same text again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/memory_stream.h"

namespace {

qvString Written(qvDataFile& file, qvDataFileType type) {
  qvString out;
  file.DataFileAsString(out, type);
  return out;
}

void RoundTrip(const qvString& text) {
  for (qvDataFileType type : {kDataFileImplicit, kDataFileExplicit, kDataFileGroups}) {
    qvString first;
    try {
      qvString copy = text;
      qvDataFile file(copy, 1, nullptr);
      first = Written(file, type);
    } catch (const qvExFull&) {
      continue;
    }
    qvString again = first;
    qvDataFile reread(again, 0, nullptr);
    const qvString second = Written(reread, type);
    qvString third_in = second;
    qvDataFile third(third_in, 0, nullptr);
    if (Written(third, type).CompareCase(second) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  const qvString text(bytes, static_cast<uint32_t>(size), utf8.get());
  try {
    RoundTrip(text);
  } catch (const qvExFull&) {
    __builtin_trap();  // what the writer wrote must read back
  }
  try {
    qvFixedMemoryStreamFile in(bytes, static_cast<uint32_t>(size));
    qvDataSet set;
    set.Deserialize(&in);
  } catch (const qvExFull& e) {
    if (e.FirstResId() == 0) __builtin_trap();
  }
  qvHTMLPrep prep(text);
  prep.Tokenize();
  for (uint32_t i = 0; i < prep.GetListOfTokens().Count(); ++i) prep.GetListOfTokens()[i].GetText();
  (void)qvHTMLString(text).FromHTML(1);
  return 0;
}
