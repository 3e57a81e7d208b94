/*
 * Turns in-line command text into calls on the markup sink in one pass from left to right.
 * Translate gathers plain characters in a run, ReadCommand cuts out each command, and OnCommand
 * changes the current attribute, leaving what it does not handle to the RTF reader. The run goes
 * out before a command takes effect.
 */
#include "lib/richtext/inline_in.h"

using namespace qvMarkup;

namespace {

bool IsTerminator(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\\' || c == u'.';
}

}  // namespace

// Only the address of text is kept, so the string must outlive the reader.
qvTextQvIn::qvTextQvIn(const qvString& text, const qvMarkupAttr* map)
    : qvTextRtfIn(text, map ? map : qvMarkupQv4Attr::GetDefault(0, qvString(u""), qvString(u""), qvString(u""), 0)),
      text_(&text) {}

// For \fn"A ""B""".x the word becomes fnA "B" and end points at x. On false, end is left as it
// was.
bool qvTextQvIn::ReadCommand(const qvString& text, uint32_t at, uint32_t& end, qvString& word) const {
  const uint32_t n = text.Length();
  uint32_t i = at + 1;
  word.Empty();
  while (i < n && !IsTerminator(text[i])) {
    const char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      // A quoted stretch; a doubled quote inside it is one quote.
      ++i;
      // A quote that is not closed takes the rest of the text into the word.
      while (i < n) {
        if (text[i] == c) {
          if (i + 1 < n && text[i + 1] == c) {
            word += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += text[i++];
      }
      continue;
    }
    word += c;
    ++i;
  }
  if (word.IsEmpty()) return false;
  if (i < n && text[i] == u'.') ++i;
  end = i;
  return true;
}

void qvTextQvIn::Translate() {
  const qvString& src = *text_;
  const uint32_t n = src.Length();
  qvString run;
  const auto flush = [&] {
    if (run.IsEmpty()) return;
    FlushAttr();
    Text(run);
    run.Empty();
  };
  for (uint32_t i = 0; i < n;) {
    const char16_t c = src[i];
    if (c == u'\r') {
      ++i;  // a line end of the value lines is LF; CR is not text
      continue;
    }
    if (c != u'\\') {
      run += c;
      ++i;
      continue;
    }
    if (i + 1 < n && src[i + 1] == u'\\') {
      run += u'\\';
      i += 2;
      continue;
    }
    uint32_t end = i + 1;
    qvString word;
    // Only the backslash becomes text here; the next character is read afresh, so "\." stays as
    // both characters.
    if (!ReadCommand(src, i, end, word)) {
      run += c;
      ++i;
      continue;
    }
    // The text before the command must go out under the attributes that held before it.
    flush();
    if (word.Length() == 1 && (word[0] == u'n' || word[0] == u'N')) {
      // A paragraph mark; the line end that follows it in the value lines goes with it.
      while (end < n && src[end] == u'\r') ++end;
      // One LF at most is taken; a second one stays text.
      if (end < n && src[end] == u'\n') ++end;
      FlushAttr();
      FirstPara(0);
      Para();
    } else {
      // Tested before ParseCommand, because afterwards word serves as the command's argument.
      const bool group = word.Length() > 5 && word.Substring(0, 5).CompareNoCase(qvString(u"group")) == 0;
      const MarkupTag tag = MarkupAttr()->ParseCommand(word);
      if (group && (tag == AlignLeft || tag == AlignCenter || tag == AlignRight)) {
        // The writer's paragraph mark with paragraph formatting: a paragraph aligned so.
        FlushAttr();
        FirstPara(0);
        Para();
      }
      // Comes after Para, so that an alignment group applies to the new paragraph and not to the
      // one just ended.
      if (tag != None) OnCommand(tag, word);
    }
    i = end;
  }
  flush();
  FlushAttr();
}

int qvTextQvIn::OnCommand(MarkupTag tag, const qvString& argument) {
  qvTextAttr& p = TextAttr();
  switch (tag) {
    case qvMarkup::Outdent:
      FlushAttr();
      qvTextMkIn::Outdent();
      return 1;
    case Font:
      p.Typeface(argument);
      return 1;
    case UnderlineDoubleWord:
      p.Underline(static_cast<qvTextAttr::UnderCode>(19));
      return 1;
    case JustifyAll:
      p.JustifyH(qvTextAttr::JustHJustifyAll);
      return 1;
    case AlignTop: case AlignMiddle: case AlignBottom:
      // AlignTop gives code 1; the other two tags must follow it directly, in the order of
      // JustVCode.
      p.JustifyV(static_cast<qvTextAttr::JustVCode>(tag - AlignTop + 1));
      return 1;
    case TabLeft:
      PendingTab(qvTextTab::Left);
      return 1;
    default:
      return qvTextRtfIn::OnCommand(tag, argument);
  }
}
