/*
 * Turns sink calls into RTF, delaying some attributes on the way. Attr splits what it is given
 * into paragraph and character fields and parks in held_ whatever must wait; Text writes the
 * parked fields before its own characters. Typefaces are numbered as they are first written, so
 * the font table can only be built once the text is complete, when Translation is read.
 */
#include "lib/richtext/rtf_out.h"

#include "lib/richtext/classic_number.h"

qvTextRtfOut::qvTextRtfOut(const qvMarkupAttr* map)
    : qvTextMarkupEngineOut(map ? map : qvMarkupRtfAttr::Shared()) {}

void qvTextRtfOut::Reset() {
  fonts_.clear();
  held_.Default(0);
  afterPara_ = false;
  qvTextMarkupEngineOut::Reset();
}

void qvTextRtfOut::Attr(const qvTextAttr& attr) {
  if (!HoldsParagraphProperties()) return qvTextMarkupEngineOut::Attr(attr);
  qvTextAttr chars(attr), para(attr);
  chars.IsolatePara(0);
  para.IsolatePara(1);
  if (!para.IsEmpty()) held_.Override(para);
  if (chars.IsEmpty()) return;
  // After a paragraph mark everything waits, so that the paragraph's \pard is written once
  // with all its properties (a tab list replaced, not added to).
  if (afterPara_) held_.Override(chars);
  else qvTextMarkupEngineOut::Attr(chars);
}

void qvTextRtfOut::Text(const qvString& text) {
  if (!held_.IsEmpty()) {
    const qvTextAttr held(held_);
    held_.Default(0);
    // The call names the base class because this class's own Attr would put the paragraph fields
    // back into held_.
    qvTextMarkupEngineOut::Attr(held);
  }
  afterPara_ = false;
  qvTextMarkupEngineOut::Text(text);
}

void qvTextRtfOut::Para() {
  qvTextMarkupEngineOut::Para();
  ForgetParagraph();
  afterPara_ = HoldsParagraphProperties();
}

qvString qvTextRtfOut::OutputFontFaceName(const qvTextAttr& d) {
  // The index in fonts_ is the number written here and again in the font table, so entries must
  // keep their places: faces A, B, A give 0, 1, 0.
  size_t i = 0;
  while (i < fonts_.size() && !(fonts_[i] == d.Typeface())) ++i;
  if (i == fonts_.size()) fonts_.push_back(d.Typeface());
  qvString out(MarkupAttr()->TagToString(qvMarkup::Font));
  out += qvTextNumber::Decimal(static_cast<double>(i), 0);
  out += qvString(MarkupAttr()->CommandTerminator());
  return out;
}

qvString qvTextRtfOut::ConvertSpecialChar(char16_t ch) {
  static const char kHex[] = "0123456789abcdef";
  qvString out;
  // Two hex digits cover these codes: 0xE9 becomes \'e9.
  if (ch <= 30 || (ch >= 0xA0 && ch <= 0xFF)) {
    out = qvString(u"\\'");
    out += static_cast<char16_t>(kHex[ch >> 4]);
    out += static_cast<char16_t>(kHex[ch & 0xF]);
    return out;
  }
  if (ch <= 126) {
    out = ch;
    return out;
  }
  out = qvString(u"\\u");
  // The cast makes units from 0x8000 up negative: 0x20AC gives 8364, 0xFFFD gives -3.
  out += qvTextNumber::Decimal(static_cast<int16_t>(ch), 0);
  out += qvString(u" ?");  // a blank ends the word: some readers take the character after a bare ?
  return out;
}

void qvTextRtfOut::InsertFontTable(qvString& text) {
  qvString table(u"{\\fonttbl{}}");
  for (size_t i = 0; i < fonts_.size(); ++i) {
    qvString entry(u"{");
    entry += MarkupAttr()->TagToString(qvMarkup::Font);
    entry += qvTextNumber::Decimal(static_cast<double>(i), 0);
    entry += qvString(u"\\fcharset0\\fprq2 ");
    const qvString& name = fonts_[i];
    for (uint32_t k = 0; k < name.Length(); ++k) {
      const char16_t ch = name[k];
      if (ch == u';') continue;  // it ends the entry's name
      if (ch == u'\\' || ch == u'{' || ch == u'}') entry += u'\\', entry += ch;
      else if (IsSpecialChar(ch)) entry += ConvertSpecialChar(ch);
      else entry += ch;
    }
    entry += qvString(u";}");
    // Inserting before the two closing braces puts each entry behind the earlier ones, in number
    // order.
    table.Replace(entry, table.Length() - 2, 0);
  }
  text.Replace(table, 1, 0);
  // Inserted at the same index after the table, so it ends up ahead of it.
  text.Replace(qvString(u"\\rtf1"), 1, 0);
  for (uint32_t k = 1; k < text.Length(); ++k) {
    // A brace after a backslash is text; a line end between them would break the escape.
    if (text[k] == u'{' && text[k - 1] != u'\n' && text[k - 1] != u'\\') {
      text.Replace(qvString(u"\n"), k, 0);
      ++k;
    }
  }
}

const qvString& qvTextRtfOut::Translation() {
  InsertFontTable(TranslationRef());
  return qvTextMarkupEngineOut::Translation();
}
