// qvTextRtfOut: writes RTF from the sink operations: the engine's commands with the RTF
// tag map, characters outside printable ASCII escaped, and a font table of the typefaces
// used, in order of first use, put in front when the translation is read.
//
// Characters: 1 to 30 and 0xA0 to 0xFF as \'xx; 0x7F to 0x9F and codes above 0xFF as
// \uN ? (N the signed 16-bit unit, a surrogate pair as two; the blank ends the word before
// the fallback ?), since a reader takes only two digits after \'.
#pragma once

#include <vector>

#include "lib/richtext/markup_out.h"

class qvTextRtfOut : public qvTextMarkupEngineOut {
 public:
  qvTextRtfOut() : qvTextRtfOut(nullptr) {}
  explicit qvTextRtfOut(const qvMarkupAttr* map);
  qvTextRtfOut(const qvTextRtfOut&) = default;
  qvTextRtfOut& operator=(const qvTextRtfOut&) = default;

  void Reset() override;
  // Paragraph properties take effect for the paragraph whose mark follows them in RTF, so
  // they wait for the next text: set right before a paragraph mark (as the XHTML reader
  // sets them, at each paragraph's start), they are the next paragraph's. Character
  // properties are written at once, but after a paragraph mark, where they wait too.
  void Attr(const qvTextAttr& attr) override;
  void Text(const qvString& text) override;
  // The paragraph mark; the next paragraph starts with \pard and its own properties.
  void Para() override;
  // Each call puts a font table in front again: read it once.
  const qvString& Translation() override;

 protected:
  qvString OutputFontFaceName(const qvTextAttr& d) override;
  int IsSpecialChar(char16_t ch) override { return ch <= 30 || ch > 126; }
  qvString ConvertSpecialChar(char16_t ch) override;
  // Whether paragraph properties wait for the text (the in-line command writer collects
  // them per paragraph itself).
  virtual bool HoldsParagraphProperties() const { return true; }

 private:
  void InsertFontTable(qvString& text);

  std::vector<qvString> fonts_;
  qvTextAttr held_{0};      // properties not yet written
  bool afterPara_ = false;  // a paragraph mark was written and no text since
};
