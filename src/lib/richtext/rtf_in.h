// qvTextRtfIn: reads a subset of RTF into a markup sink: character formatting, paragraph
// indents, spacing and alignment, tab stops, special characters, Unicode characters and
// the font table. Style sheets, information groups, ignorable destinations, colour tables,
// pictures, objects and shapes are skipped; so are the header, footer and footnote
// destinations, which LeftOut names for the caller to report. Any other unknown word is
// ignored and the text after it kept. Every \par reaches the sink but one that ends a
// table cell's text; a cell (\cell) ends with a tab and a row (\row) with a paragraph mark.
//
// What the reader takes from the RTF it is given:
//   - line ends (CR, LF) are not text; a backslash before one is a paragraph mark;
//   - \- is the optional hyphen U+00AD (the layout shows none, breaking lines at blanks
//     only), \_ the non-breaking hyphen U+2011 (shown as a hyphen);
//   - \'xx is a byte of the code page of the font in force when its \fcharsetN names one,
//     else of the document's (\ansicpgN, any page iconv knows, qvTextCodePage; else its
//     character set's: \mac Mac Roman, \pc 437, \pca 850, \ansi and none 1252; 1252 for
//     a page iconv does not know, which UnknownCodePages names); in
//     the double-byte pages 932, 936, 949 and 950 a lead byte and its trail byte, escaped
//     or not, are one character;
//   - \uN is the UTF-16 unit N (N + 65536 when negative), followed by \ucN (default 1)
//     fallback characters that are skipped, of any kind (a quote, a hyphen, a letter);
//   - the data of \binN is N bytes that are skipped, whatever they hold (line ends, zero
//     bytes, braces);
//   - a zero byte outside such data is no text and ends nothing: the text after it is read
//     (a qvString holds no zero unit, so TextOfBytes gives the reader a file's bytes with
//     each zero byte as kZeroByte);
//   - the font table {\fonttbl ...} maps \fN to the name written before the entry's ';',
//     its bytes in the entry's character set, \uN as in text; the table's place ends a
//     control word written before it;
//   - numbers that do not fit 32 bits are ignored like unknown values; groups nest at most
//     200 deep (18440).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/lookup_map.h"
#include "lib/richtext/code_page.h"
#include "lib/richtext/markup_in.h"

class qvTextRtfIn : public qvTextMarkupEngineIn {
 public:
  // At most this many explicit tab stops are kept per paragraph.
  static constexpr unsigned kMaxTabStops = 64;

  // What stands for a zero byte of an RTF file in the reader's text (a noncharacter).
  static constexpr char16_t kZeroByte = u'\uFFFF';

  qvTextRtfIn(const qvString& text, const qvMarkupAttr* map = nullptr);
  // An RTF file's bytes as the text a reader takes: each byte the unit of its value, a zero
  // byte kZeroByte.
  static qvString TextOfBytes(const char* bytes, size_t n);
  qvTextRtfIn(const qvTextRtfIn& o);
  qvTextRtfIn& operator=(const qvTextRtfIn& o);
  ~qvTextRtfIn() override;

  void Translate() override;

  // What the last translation left out, each once in the order met: "header", "footer",
  // "footnote".
  const std::vector<qvString>& LeftOut() const { return leftOut_; }
  // Code pages the last translation named that iconv does not know (read as 1252).
  const std::vector<int>& UnknownCodePages() const { return unknownPages_; }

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
  // \- the optional hyphen U+00AD, \_ the non-breaking hyphen U+2011, \~ a blank.
  char16_t ControlSymbol(char16_t ch) const override;
  void FlushAttr() override;

  // Takes the font table group out of text into table; false when there is none.
  int ExtractFontTableData(qvString& text, qvString& table);
  void BuildFontMap(const qvString& table);

 private:
  int OnWord(const qvString& word);
  void SetTabs(const qvTextTabList& tabs) { TextAttr().Tabs(tabs); }
  // The byte, or the double-byte character, in the code page in force (of the font, else
  // of the document).
  char16_t FromCodePage(unsigned byte) const;
  char16_t FromCodePage(unsigned lead, unsigned trail) const;
  bool IsLeadByte(unsigned byte) const;
  // The code page in force: the font's (by the typeface in force) or the document's.
  const qvTextCodePage& PageInForce() const;
  // Code page n, opened once; 1252 for a page iconv does not know, which is noted.
  const qvTextCodePage& Page(int n) const;
  // Bytes of a font name decoded in page, appended to name.
  void DecodeName(const std::string& bytes, const qvTextCodePage& page, qvString& name) const;
  // Takes out each \par that only groups and blanks part from the \cell (or \nestcell)
  // after it: the cell's end ends its last paragraph (pandoc writes a mark there).
  static void DropParagraphMarksEndingCells(qvString& text);
  // The code page of the character set text names first (\ansi, \mac, \pc, \pca); 1252
  // without one.
  static int CharsetPage(const qvString& text);
  // Notes the header, footer and footnote destinations of the prepared text.
  void NoteLeftOut();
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
  // Opened code pages by number; a copy opens its own.
  mutable std::map<int, std::unique_ptr<qvTextCodePage>> pages_;
  // The code page of each typeface whose table entry names a character set.
  std::map<std::u16string, int> facePages_;
  std::vector<qvString> leftOut_;
  mutable std::vector<int> unknownPages_;
  // The paragraph's left indent and first-line indent as read; MarginL is li + fi for a
  // negative fi.
  qvUnitSpan li_, fi_;
};
