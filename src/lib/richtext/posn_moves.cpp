// Moves by words, paragraphs and lines. Word steps classify the user unit passed: a
// character as itself, an embedded object as the letter A, an indent as a tab, a
// paragraph mark as a line feed, a field or the end as nothing (WsNone); tab, line feed,
// form feed, carriage return and space are white space, anything else a word character.
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_stream.h"

namespace {

qvTextPosnBase::WhiteSpaceCode Classify(qvTextItemCode code, char16_t ch) {
  switch (code) {
    case ItemText:
      break;
    case ItemEmbed:
      ch = u'A';
      break;
    case ItemIndent:
      ch = u'\t';
      break;
    case ItemPara:
      ch = u'\n';
      break;
    default:
      return qvTextPosnBase::WsNone;
  }
  if (ch == 9 || ch == 10 || ch == 12 || ch == 13 || ch == 32) return qvTextPosnBase::WsSpace;
  return qvTextPosnBase::WsWord;
}

}  // namespace

// One user step forward, and the class of the unit passed.
qvTextPosnBase::WhiteSpaceCode qvTextPosnBase::NextClass() {
  if (!stream_) return WsNone;
  while (Next(1) == ItemAttr) Next(0);
  qvTextPosnBase at(*this);
  const qvTextItemCode code = NextUserPosnType();
  char16_t ch = 0;
  if (code == ItemText) ch = at.NextChar(1);
  return Classify(code, ch);
}

// One user step back, and the class of the unit passed.
qvTextPosnBase::WhiteSpaceCode qvTextPosnBase::PrevClass() {
  if (!stream_) return WsNone;
  const qvTextItemCode code = PrevUserPosnType();
  char16_t ch = 0;
  if (code == ItemText) {
    qvTextPosnBase at(*this);
    ch = at.NextChar(1);  // the unit passed lies ahead, behind any attribute items
  }
  return Classify(code, ch);
}

int qvTextPosnBase::NextWord() {
  if (!stream_) return 0;
  if (NextClass() == WsNone) return 0;
  int space = 0;
  for (;;) {
    const WhiteSpaceCode c = NextClass();
    if (c == WsNone) return 1;
    if (c == WsSpace) {
      space = 1;
    } else if (space) {
      PrevUserPosn();
      return 1;
    }
  }
}

int qvTextPosnBase::PrevWord() {
  if (!stream_) return 0;
  WhiteSpaceCode c = PrevClass();
  if (c == WsNone) return 0;
  int word = c == WsWord;
  for (;;) {
    c = PrevClass();
    if (c == WsNone) return 1;
    if (c == WsWord) {
      word = 1;
    } else if (word) {
      NextUserPosn();
      return 1;
    }
  }
}

int qvTextPosnBase::WordStart() {
  if (!stream_) return 0;
  for (;;) {
    const WhiteSpaceCode c = PrevClass();
    if (c == WsWord) continue;
    if (c == WsSpace) NextUserPosn();
    return 1;
  }
}

int qvTextPosnBase::WordEnd() {
  if (!stream_) return 0;
  for (;;) {
    const WhiteSpaceCode c = NextClass();
    if (c == WsWord) continue;
    if (c == WsSpace) PrevUserPosn();
    return 1;
  }
}

int qvTextPosnBase::NextPara() {
  if (!stream_) return 0;
  for (;;) {
    const qvTextItemCode c = NextUserPosnType();
    if (c == ItemPara) return 1;
    if (c == ItemEnd) return 0;
  }
}

int qvTextPosnBase::PrevPara() {
  if (!stream_) return 0;
  if (PrevUserPosnType() == ItemEnd) return 0;
  for (;;) {
    const qvTextItemCode c = PrevUserPosnType();
    if (c == ItemPara) {
      NextUserPosn();
      return 1;
    }
    if (c == ItemEnd) return 1;
  }
}

int qvTextPosnBase::ParaStart() {
  if (!stream_) return 0;
  for (;;) {
    const unsigned was = index_;
    const qvTextItemCode c = PrevUserPosnType();
    if (c == ItemPara) {
      NextUserPosn();
      return 1;
    }
    if (c == ItemEnd || index_ == was) return 1;
  }
}

int qvTextPosnBase::ParaEnd() {
  if (!stream_) return 0;
  for (;;) {
    const qvTextItemCode c = NextUserPosnType();
    if (c == ItemPara) {
      PrevUserPosn();
      return 1;
    }
    if (c == ItemEnd) return 1;
  }
}

int qvTextPosnBase::NextLine() {
  if (!stream_ || !stream_->Display()) return 0;
  if (Down()) {
    Start();
  } else {
    if (!NextUserPosn()) return 0;
    Last();
  }
  Tighten(0);
  return 1;
}

int qvTextPosnBase::PrevLine() {
  if (!stream_ || !stream_->Display()) return 0;
  qvTextPosnBase start(*this);
  if (!PrevUserPosn()) return 0;
  start.Start();
  if (index_ < start.index_) Start();
  else *this = start;
  Tighten(0);
  return 1;
}
