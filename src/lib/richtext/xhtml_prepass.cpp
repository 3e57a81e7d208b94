// The XHTML reader's pre-pass: the source rewritten with the white space of HTML rendering
// (runs one blank, none at the start of a block), line breaks placed before the following
// text, only style attributes, and elements of other namespaces left out with their content.
#include "lib/richtext/xhtml_elements.h"
#include "lib/richtext/xhtml_in.h"
#include "lib/richtext/xhtml_text.h"

using namespace qvMarkup;

namespace {

// A name of another namespace arrives as "namespace`local" (the XHTML one is dropped).
bool Foreign(const qvString& name) { return qvTextXHTMLIsForeign(name); }

}  // namespace

void qvTextXHTMLIn::PreStart(const qvString& name, const char** attributes) {
  if (foreignDepth_ || Foreign(name)) {
    ++foreignDepth_;
    return;
  }
  if (pendingLineBreak_) {
    document_ += qvString(u"<br/>");
    pendingLineBreak_ = 0;
  }
  const bool br = CompareAttr(name, LineBreakElement);
  if (br || StartsBlock(name)) {
    dropLeadingBlank_ = 1, pendingBlank_ = 0;
  } else {
    dropLeadingBlank_ = 0;
    if (pendingBlank_) {
      document_ += u' ';
      pendingBlank_ = 0, dropLeadingBlank_ = 1;
    }
  }
  if (br) {
    pendingLineBreak_ = 1;
    return;
  }
  document_ += u'<';
  document_ += name;
  qvString style;
  if (GetStyleAttr(style, attributes)) {
    document_ += qvString(u" style=\"");
    qvTextXmlEscape(style, 1, document_);
    document_ += u'"';
  }
  document_ += u'>';
}

void qvTextXHTMLIn::PreEnd(const qvString& name) {
  if (foreignDepth_) {
    --foreignDepth_;
    return;
  }
  if (StartsBlock(name)) pendingLineBreak_ = 0;
  if (CompareAttr(name, LineBreakElement)) return;
  document_ += qvString(u"</");
  document_ += name;
  document_ += u'>';
}

void qvTextXHTMLIn::PreText(const qvString& text) {
  if (foreignDepth_) return;
  const qvString white(MarkupAttr()->WhiteSpaceChars());
  const uint32_t n = text.Length();
  const uint32_t lead = text.SkipOver(white);
  if (lead == n) {
    // White space only: at most the one blank owed to whatever comes next.
    if (!dropLeadingBlank_) pendingBlank_ = 1;
    return;
  }
  qvString out;
  if (lead > 0) {
    if (!dropLeadingBlank_) out += u' ';
  } else if (pendingBlank_) {
    out += u' ';
    dropLeadingBlank_ = 1;
  }
  pendingBlank_ = 0;
  uint32_t end = n;
  while (end > lead && white.CharInString(text[end - 1])) --end;
  if (end < n) pendingBlank_ = 1;
  for (uint32_t i = lead; i < end;) {
    const uint32_t word = i + text.SkipUntil(white, i);
    const uint32_t stop = word < end ? word : end;
    qvTextXmlEscape(text.Substring(i, stop - i), 0, out);
    if (stop >= end) break;
    out += u' ';
    i = stop + text.SkipOver(white, stop);
  }
  if (pendingLineBreak_) {
    document_ += qvString(u"<br/>");
    pendingLineBreak_ = 0;
  }
  document_ += out;
  dropLeadingBlank_ = 0;
}

bool qvTextXHTMLIn::StartsBlock(const qvString& name) const {
  return CompareAttr(name, ParaElement) || CompareAttr(name, Body) || CompareAttr(name, Html) || qvTextXHTMLIsBlock(name);
}
