/*
 * Fills a text whose placeholders name their arguments by number, so that a translation may
 * reorder them. Loading rewrites the text for qvFormat, which consumes arguments in sequence, and
 * keeps the digits aside. Arguments then pile up through << until GetString feeds them over in the
 * order the digits ask for.
 */
#include <algorithm>

#include "lib/core/qvformat.h"

qvFormatPos::qvFormatPos(uint16_t id) : format_(qvString()), id_(id) {
  qvString source;
  source.LoadResource(id);
  Init(source);
}

qvFormatPos::qvFormatPos(const qvString& text) : format_(qvString()) { Init(text); }

qvFormatPos::qvFormatPos(uint16_t id, const qvString& arg) : qvFormatPos(id) { *this << arg; }

qvFormatPos::qvFormatPos(const qvString& text, const qvString& arg) : qvFormatPos(text) { *this << arg; }

// Every %n becomes %s, its digit recorded; the unit after a % is always passed over, so
// "%%" is skipped as a pair.
void qvFormatPos::Init(const qvString& source) {
  resolved_ = 0;
  qvString text(source);
  for (uint32_t i = 0; i + 1 < text.Length(); ++i) {
    if (text.Char(i) != u'%') continue;
    char16_t next = text.Char(i + 1);
    if (next >= u'0' && next <= u'9') {
      positions_.Append(static_cast<uint32_t>(next - u'0'));
      text.Char(u's', i + 1);
    }
    ++i;
  }
  format_ = qvFormat(text);
}

qvFormatPos& qvFormatPos::operator<<(const qvString& arg) {
  arguments_.Append(arg);
  resolved_ = 0;
  return *this;
}

void qvFormatPos::Resolve() {
  resolved_ = 1;
  if (positions_.Count() == 0 || arguments_.Count() == 0) return;
  // Numbering may start at any digit: for "%2 of %1" the smallest is 1, so the second argument
  // goes in first, then the first.
  uint32_t smallest = positions_[0];
  for (uint32_t i = 1; i < positions_.Count(); ++i) smallest = std::min(smallest, positions_[i]);
  for (uint32_t i = 0; i < positions_.Count(); ++i) {
    uint32_t at = positions_[i] - smallest;
    // A number past the last argument repeats the last one.
    if (at >= arguments_.Count()) at = arguments_.Count() - 1;
    format_ << arguments_[at];
  }
  // With the positions gone, another GetString returns early from Resolve and feeds nothing twice.
  arguments_.Free();
  positions_.Free();
}

const qvString& qvFormatPos::GetString() {
  Resolve();
  return format_.GetString();
}
