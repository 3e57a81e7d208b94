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
  // The paragraph mark; the next paragraph starts with \pard and its own properties.
  void Para() override;
  // Each call puts a font table in front again: read it once.
  const qvString& Translation() override;

 protected:
  qvString OutputFontFaceName(const qvTextAttr& d) override;
  int IsSpecialChar(char16_t ch) override { return ch <= 30 || ch > 126; }
  qvString ConvertSpecialChar(char16_t ch) override;

 private:
  void InsertFontTable(qvString& text);

  std::vector<qvString> fonts_;
};
