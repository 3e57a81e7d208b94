// qvTextRtfIn: reads a subset of RTF into a markup sink: character formatting, paragraph
// indents, spacing and alignment, tab stops, special characters, Unicode characters and
// the font table. Style sheets, information groups, ignorable destinations, colour tables,
// pictures, objects, shapes, headers, footers and footnotes are skipped; any other unknown
// word is ignored and the text after it kept. Every \par reaches the sink.
//
// What the reader takes from the RTF it is given:
//   - line ends (CR, LF) are not text; a backslash before one is a paragraph mark;
//   - \'xx is a byte of the ANSI code page (\ansicpgN, 1250 to 1258, and the double-byte
//     pages 932, 936, 949 and 950 through the system's converters, where a lead byte and
//     its trail byte, escaped or not, are one character; 1252 otherwise);
//   - \uN is the UTF-16 unit N (N + 65536 when negative), followed by \ucN (default 1)
//     fallback characters that are skipped, of any kind (a quote, a hyphen, a letter);
//   - the data of \binN is N bytes that are skipped;
//   - the font table {\fonttbl ...} maps \fN to the name written before the entry's ';';
//   - numbers that do not fit 32 bits are ignored like unknown values; groups nest at most
//     200 deep (18440).
#pragma once
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/lookup_map.h"
#include "lib/richtext/markup_in.h"

class qvTextRtfIn : public qvTextMarkupEngineIn {
 public:
  // At most this many explicit tab stops are kept per paragraph.
  static constexpr unsigned kMaxTabStops = 64;

  qvTextRtfIn(const qvString& text, const qvMarkupAttr* map = nullptr);
  qvTextRtfIn(const qvTextRtfIn& o);
  qvTextRtfIn& operator=(const qvTextRtfIn& o);
  ~qvTextRtfIn() override;

  void Translate() override;

 protected:
  int OnCommand(MarkupTag tag, const qvString& argument) override;
  int SkipThisCommand(MarkupTag tag) override;
  const qvString& DefaultTypeface() override;
  int SkipsAfterUnhandled() const override { return 0; }
  int ConsumesTerminator(char16_t ch) const override { return ch == u' '; }
  // An RTF control word: letters, then an optional parameter of an optional minus sign
  // and digits; "*" alone. Any other character ends it (a quote is text).
  int EndsWord(const qvString& word, char16_t ch) const override;
  int SkipsBinaryData() const override { return 1; }
  void FlushAttr() override;

  // Takes the font table group out of text into table; false when there is none.
  int ExtractFontTableData(qvString& text, qvString& table);
  void BuildFontMap(const qvString& table);

 private:
  int OnWord(const qvString& word);
  void SetTabs(const qvTextTabList& tabs) { TextAttr().Tabs(tabs); }
  // The byte, or the double-byte character, in the document's code page.
  char16_t FromCodePage(unsigned byte) const;
  char16_t FromCodePage(unsigned lead, unsigned trail) const;
  const qvCharConverter* Converter() const;
  bool DoubleBytePage() const;
  bool IsLeadByte(unsigned byte) const;
  int WantsTrailByte() const override;
  void TrailByte(char16_t ch) override;
  void CopyFrom(const qvTextRtfIn& o);

  const qvString* given_;
  qvString prepared_;
  qvLookupMap<int, qvString> fonts_;
  int defaultFont_ = -1;
  bool hasDefaultFont_ = false;
  qvString defaultFace_;
  bool skipGroup_ = false;
  unsigned uc_ = 1;
  int codePage_ = 1252;
  int leadByte_ = -1;  // a double-byte character's first byte, read as \'xx
  std::unique_ptr<qvCharConverter> conv_;
  // The paragraph's left indent and first-line indent as read; MarginL is li + fi for a
  // negative fi.
  qvUnitSpan li_, fi_;
};
