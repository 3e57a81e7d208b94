// Random bytes as field-nominated data text, as an archive and as markup: a numbered error
// or a tree; a tree written in types 1, 2 and 4 reads back to the same text again; copied
// record by record, the bytes give what the whole tree writes, or the same kind of end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/security.h"

namespace {

qvString Written(qvDataFile& file, qvDataFileType type) {
  qvString out;
  file.DataFileAsString(out, type);
  return out;
}

// The names and values of the fields, in the order of the walk.
int AddField(qvDataFieldNode* field, void* context) {
  auto* out = static_cast<qvString*>(context);
  *out += field->FieldName();
  *out += qvString(u"=");
  *out += field->FieldData();
  *out += qvString(u"\n");
  return 0;
}

qvString Fields(qvDataFile& file) {
  qvString out(u"");
  file.DataSet()->EnumFields(AddField, &out);
  return out;
}

// The text without the lines that only say where records, sections and pages begin and
// end: where page breaks and sections of a record that holds no field stand settles over
// several rewrites (they are read back as commands between records, and so on), and no
// content is in them.
qvString Content(const qvString& text) {
  static const char16_t* const kStructure[] = {u"page", u"eject", u"section", u"endsection", u"transaction", u"group"};
  qvString out(u"");
  uint32_t start = 0;
  while (start < text.Length()) {
    uint32_t end = start;
    while (end < text.Length() && text[end] != u'\n') ++end;
    const qvString line = text.Substring(start, end - start);
    bool structure = false;
    if (line.Length() > 1) {
      qvString word;
      uint32_t at = 1;
      line.GetToken(qvString(u" \r"), word, at);
      for (const char16_t* w : kStructure) structure = structure || word.Equals(w);
    }
    if (!structure) {
      out += line;
      out += qvString(u"\n");
    }
    start = end + 1;
  }
  return out;
}

// What a type writes reads back with the same fields, and after at most a few rewrites its
// content no longer changes.
void RoundTrip(const qvString& text) {
  for (qvDataFileType type : {kDataFileImplicit, kDataFileExplicit, kDataFileGroups}) {
    qvString written;
    qvString fields;
    try {
      qvString copy = text;
      qvDataFile file(copy, 1, nullptr);
      written = Written(file, type);
    } catch (const qvExFull&) {
      continue;
    }
    // A text that starts with the security record's tag byte (0x0b, a vertical tab taken as
    // the command prefix) is read as a secured stream: not a data text to compare.
    if (!written.IsEmpty() && written[0] == 0x0b) continue;
    int stable = 0;
    for (int generation = 0; generation < 4 && !stable; ++generation) {
      qvString in = written;
      qvDataFile reread(in, 0, nullptr);
      const qvString now = Fields(reread);
      if (generation > 0 && now.CompareCase(fields) != 0) __builtin_trap();
      fields = now;
      const qvString again = Written(reread, type);
      stable = Content(again).CompareCase(Content(written)) == 0;
      written = again;
    }
    if (!stable) __builtin_trap();
  }
}

// The bytes written, or none after an error.
struct Copy {
  bool failed = false;
  std::string bytes;
};

std::string Bytes(qvMemoryStreamFile& out) {
  out.Flush();
  return std::string(static_cast<const char*>(out), out.Length());
}

// The record-by-record copy, when it takes the data, is what the whole tree read and then
// written gives; an error of one is an error of the other.
void StreamedCopies(const char* bytes, size_t size) {
  for (qvDataFileType type : {kDataFileImplicit, kDataFileExplicit, kDataFileGroups}) {
    Copy streamed, whole;
    int taken = 0;
    try {
      qvFixedMemoryStreamFile in(bytes, static_cast<uint32_t>(size));
      qvMemoryStreamFile out;
      qvDataFile file;
      file.SaveStructured(0);
      taken = file.CopyStreamed(&in, &out, type);
      if (taken) streamed.bytes = Bytes(out);
    } catch (const qvExFull&) {
      streamed.failed = true;
      taken = 1;
    }
    if (!taken) continue;
    try {
      qvFixedMemoryStreamFile in(bytes, static_cast<uint32_t>(size));
      qvMemoryStreamFile out;
      qvDataFile file(&in, nullptr);
      file.SaveStructured(0);
      qvSecurityContext plain;
      file.SaveCopy(&out, plain, type);
      whole.bytes = Bytes(out);
    } catch (const qvExFull&) {
      whole.failed = true;
    }
    if (streamed.failed != whole.failed || (!whole.failed && streamed.bytes != whole.bytes)) __builtin_trap();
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
  StreamedCopies(bytes, size);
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
