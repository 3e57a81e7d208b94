// The character-delimited export: each record's and each section's plain fields make one
// line, values joined by the delimiter; a value holding the delimiter or the quote is
// quoted, quotes doubled always; so is one that begins with the print agent's prefix ('^')
// or holds its field character ('`') or a form feed, which the agent reads as a value only
// in quotes. A value that would make the line longer than the maximum
// starts a line of its own, with a warning.
#include "lib/core/qvformat.h"
#include "lib/data/data_field.h"
#include "lib/data/data_node.h"
#include "lib/platform/stream_file.h"

namespace {

qvString Quoted(const qvString& value, char16_t delimiter, char16_t quote) {
  qvString text(u"");
  int needsQuotes = 0;
  for (uint32_t i = 0; i < value.Length(); ++i) {
    const char16_t c = value[i];
    // Quoted also when the print agent would take it for more than a value: the prefix at
    // its start (a command), the field character or a form feed (the end of the value).
    if (c == delimiter || c == quote || c == u'`' || c == u'\f' || (i == 0 && c == u'^')) needsQuotes = 1;
    text += c;
    if (c == quote) text += c;
  }
  if (!needsQuotes) return text;
  qvString quoted(u"");
  quoted += quote;
  quoted += text;
  quoted += quote;
  return quoted;
}

void WriteByte(qvStreamFile& out, char c) { out.Write(static_cast<const void*>(&c), 1u); }

}  // namespace

void qvIntDataNode::OutputCD(qvStreamFile& out, char16_t delimiter, char16_t quote, int32_t maxLength,
                             qvCollection<qvString>& warnings) const {
  int first = 1;
  int64_t line = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    const qvDataNode* child = Children()[i];
    if (!child->IsField() || child->IsGlobal()) {
      child->OutputCD(out, delimiter, quote, maxLength, warnings);
      continue;
    }
    const auto* field = static_cast<const qvDataFieldNode*>(child);
    const qvString text = Quoted(field->FieldData(), delimiter, quote);
    const int64_t needed = int64_t{text.Length()} + line + (first ? 0 : 1);
    if (needed > maxLength) {
      warnings.Append(qvFormat(qvDataMsg::kValueTooLong)
                      << TransactionNumber() << field->FieldName() << field->OccurrenceNumber());
      if (!first) WriteByte(out, '\n');
      line = 0;
    } else if (!first) {
      const char16_t d[2] = {delimiter, 0};
      out.Write(qvString(d), 0);
      line += 1;
    }
    out.Write(text, 0);
    line += text.Length();
    first = 0;
  }
  if (!first) WriteByte(out, '\n');
}
