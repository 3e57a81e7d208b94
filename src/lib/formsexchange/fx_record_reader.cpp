// Reading routing record lines with a bounded length.
#include "lib/formsexchange/fx_record_reader.h"

#include <string>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_text.h"

qvFxRecordReader::qvFxRecordReader(qvStreamFile& stream)
    : stream_(stream), separators_(QvFxText(qvFxText::kRcvSeparators)) {}

// The bytes are collected raw and converted in one call at the end, so a character stored in
// several bytes is not split. Returns 0 when no byte could be read; a bare LF counts as a line and
// gives an empty string.
int qvFxRecordReader::ReadLine(qvString& line) {
  std::string bytes;
  char c = 0;
  int any = 0;
  while (stream_.Read(&c)) {
    any = 1;
    if (c == '\n') break;
    // The LF test comes first, so a line of exactly kFxMaxLine bytes still passes; a CR counts
    // towards the limit.
    if (bytes.size() >= kFxMaxLine) QvExThrow(qvFxMsg::kRecordLine);
    bytes += c;
  }
  if (!any) return 0;
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  const qvCharConverter* conv = stream_.CharConverter() ? stream_.CharConverter() : qvCharConverter::Default();
  line = qvString(bytes.c_str(), static_cast<uint32_t>(bytes.size()), conv);
  return 1;
}

int qvFxRecordReader::Next(qvString& name, qvString& value) {
  qvString line;
  if (!ReadLine(line)) return 0;
  uint32_t pos = 0;
  if (!line.GetToken(separators_, name, pos)) return 0;
  pos += line.SkipOver(separators_, pos);
  value = pos < line.Length() ? line.Substring(pos, line.Length() - pos) : qvString(u"");
  return 1;
}
