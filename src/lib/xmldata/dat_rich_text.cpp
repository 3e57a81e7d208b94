// A rich-text value translated: the value element's XML made an html document, then read
// twice by the text library's XHTML reader, first into the pre-parse writer (margins and
// the first paragraph's alignment), then into the in-line text command writer.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/memory_stream.h"
#include "lib/richtext/xhtml_inline.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/dat_words.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

bool IsXmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The index of the first element's '<', past declarations, instructions and comments;
// the length when there is none.
uint32_t FirstElement(const qvString& xml) {
  uint32_t i = 0;
  while (i < xml.Length()) {
    uint32_t at = 0;
    if (!xml.CharInString(u'<', at, i)) return xml.Length();
    if (at + 1 < xml.Length() && (xml[at + 1] == u'?' || xml[at + 1] == u'!')) {
      // A comment may hold '>' and so ends only at its full closing mark; the other two end at the
      // first '>'. Resuming one past the match start is enough, since the rest of the mark holds
      // no '<'.
      const bool comment = xml.Substring(at, 4).Equals(u"<!--");
      uint32_t end = 0;
      if (!xml.FindCase(qvString(comment ? u"-->" : u">"), end, at + 2)) return xml.Length();
      i = end + 1;
      continue;
    }
    return at;
  }
  return xml.Length();
}

}  // namespace

// Splices text rather than parsing it: what precedes the element, a new start tag, the content, a
// new end tag, what follows. Where either tag cannot be made out, xml comes back unchanged and the
// XHTML reader gets it as it is. An element v with xmlns="u" and a="1" around Hi becomes html with
// xmlns="u" around Hi.
qvString qvDatValue::htmlDocument(const qvString& xml) {
  const uint32_t n = xml.Length();
  const uint32_t start = FirstElement(xml);
  if (start >= n) return xml;
  uint32_t i = start + 1;
  while (i < n && !IsXmlBlank(xml[i]) && xml[i] != u'/' && xml[i] != u'>') ++i;
  qvString tag(u"<html");
  bool closed = false;
  for (;;) {
    while (i < n && IsXmlBlank(xml[i])) ++i;
    if (i >= n) return xml;
    if (xml[i] == u'>') break;
    if (xml[i] == u'/') {
      closed = true;
      break;
    }
    const uint32_t nameStart = i;
    while (i < n && xml[i] != u'=' && !IsXmlBlank(xml[i])) ++i;
    const qvString name = xml.Substring(nameStart, i - nameStart);
    while (i < n && (IsXmlBlank(xml[i]) || xml[i] == u'=')) ++i;
    if (i >= n || (xml[i] != u'"' && xml[i] != u'\'')) return xml;
    uint32_t close = 0;
    // The value ends at the quote character that opened it, so a '>' or the other quote inside it
    // does not end the tag.
    if (!xml.CharInString(xml[i], close, i + 1)) return xml;
    // Prefixed children need the declarations; everything else of the element goes.
    if (name.Equals(u"xmlns") || name.Substring(0, 6).Equals(u"xmlns:")) {
      tag += u' ';
      tag += xml.Substring(nameStart, close + 1 - nameStart);
    }
    i = close + 1;
  }
  // An empty element leaves i at its '/', so the '>' has to be the very next character.
  const uint32_t tagEnd = closed ? i + 1 : i;  // at the '>'
  if (tagEnd >= n || xml[tagEnd] != u'>') return xml;
  tag += qvString(closed ? u"/>" : u">");
  qvString out = xml.Substring(0, start);
  out += tag;
  if (closed) {
    out += xml.Substring(tagEnd + 1, n - tagEnd - 1);
    return out;
  }
  // The element's end tag is the last end tag of its text.
  uint32_t last = n, at = 0, from = tagEnd + 1;
  while (xml.FindCase(qvString(u"</"), at, from)) last = at, from = at + 2;
  uint32_t gt = 0;
  // last still equals n when no end tag was found.
  if (last >= n || !xml.CharInString(u'>', gt, last)) return xml;
  out += xml.Substring(tagEnd + 1, last - tagEnd - 1);
  out += qvString(u"</html>");
  out += xml.Substring(gt + 1, n - gt - 1);
  return out;
}

qvString qvDatValue::leadIn(const qvString& name) {
  qvString out(qvDatWords::plain());
  out += qvDatWords::fieldNameLeadIn();
  if (name.CharInString(u'.')) {
    out += u'"';
    out += name;
    out += u'"';
  } else {
    out += name;
  }
  out += u'.';
  return out;
}

// output calls this before it looks for record characters and chooses a prefix, so those checks
// see the commands written here. The incoming text is not read, and the results are set only once
// the conversion has succeeded.
void qvDatValue::translateRichText(qvString& text, const qvString& name, qvString& tabText, qvString& alignSuffix) {
  qvString xml;
  {
    qvMemoryStreamFile stream;
    value_.saveXML(stream);
    stream.Flush();
    xml = stream.toString();
  }
  const qvString document = htmlDocument(xml);
  qvTextInlineSettings settings;
  settings.paragraphFormatting = enhanced_;
  settings.paragraph = style_->paragraphEnd;
  settings.line = style_->lineEnd;
  settings.spacing = style_->lineHeight;
  settings.strike = style_->supportsStrike;
  settings.scopes = style_->spanPushPop;
  qvTextInlineResult result;
  try {
    result = qvTextXHTMLToInline(document, settings);
  } catch (qvExFull& e) {
    // The message object is owned and freed here; without one the first resource id serves as the
    // reason.
    const std::unique_ptr<qvString> why(e.String());
    qvString reason = why ? *why : qvString(e.FirstResId());
    reason.Trim();
    throw qvExFull(qvFormatPos(qvXMLDataMsg::kRichTextValue) << name << reason);
  }
  // Unread elements do not fail the value. An empty std::function throws when called, hence the
  // test of warn.
  if (!result.unreadElements.IsEmpty() && style_->warn)
    style_->warn(qvXMLDataMsg::kUnreadElements,
                 qvFormatPos(qvXMLDataMsg::kUnreadElements) << name << result.unreadElements);
  text = result.text;
  tabText = result.tabText;
  alignSuffix = result.alignSuffix;
  // The closing reset keeps an enhanced value from being empty, so output writes its lead-in even
  // when the translation yields no text.
  if (enhanced_) text += qvDatWords::freset();
}
