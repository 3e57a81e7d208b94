// qvTextQvOut: writes rich text as the print agent's in-line text commands, the last stage
// of the XML data import's rich-text road. The RTF writer with an in-line command tag map,
// without prologue, font table or character escapes; paragraph properties (alignment, line
// spacing, indentation) are collected per paragraph and written as paragraph commands when
// the paragraph's first text comes, an indent as a number of indent levels: the place of
// the margin in the margin list of a pre-parse pass.
//
// What it writes (with the shared in-line map):
//   \fn"FACE".  typeface, a '"' in the name doubled, control characters dropped; then
//               \b. and \i. again when in force (the agent's face command turns them off)
//   \fsN.  size in tenths of a point      \b. \b0. \i. \i0.  bold, italic on and off
//   \ul. \uldb. \ul0.  underline           \strike. \strike0.  with strike words enabled
//   \t.  TAB          \\  backslash         the line string for an LF
//   \group!ymqt_left. (center, right)  a paragraph with paragraph formatting, "\up0." in
//               front when the text already ends with the same command; otherwise, and
//               for justified paragraphs, the paragraph string
//   the spacing string, its first %s (or its end) the line spacing in inches, at most five
//               decimals, '.' whatever the locale: before a paragraph's first text, from
//               its first attribute change on before each of its texts (its line height,
//               else 1.25 times the size that change carries, else 12.5 pt); at a
//               paragraph mark only when it differs from the last one written. A line
//               height of zero (an element's end restoring the default) writes nothing.
//   \defineresolveuser:ymqt_indent_continue,"\li0.\li....".\li0. then \li. per level
//               (paragraph formatting); without it \li0. then \li. per level
//   \push. \pop.  around spans, with scopes on
#pragma once

#include <vector>

#include "lib/richtext/margin_list.h"
#include "lib/richtext/rtf_out.h"

class qvTextQvOut : public qvTextRtfOut {
 public:
  qvTextQvOut() : qvTextQvOut(0, 0, qvString(u""), qvString(u""), qvString(u""), 0, 0) {}
  // The map is qvMarkupQv4Attr::GetDefault(useQv4Map, paragraph, line, spacing, strike):
  // the strings go to the one shared in-line map, which every writer and reader using it
  // sees. Without paragraph formatting the spacing string is empty and strike is off.
  qvTextQvOut(int useQv4Map, int paragraphFormatting, const qvString& paragraph, const qvString& line,
              const qvString& spacing, const int& strike, const int& scopes);
  qvTextQvOut(const qvTextQvOut& o);
  qvTextQvOut& operator=(const qvTextQvOut& o);
  ~qvTextQvOut() override;

  void Para() override;
  void OpenScopedBlock() override;
  void CloseScopedBlock() override;
  // The text written so far, as it stands.
  const qvString& Translation() override { return TranslationText(); }
  using qvTextRtfOut::Reset;
  // The shared map's strings emptied and strike words disabled, then the RTF writer's reset.
  void Reset(int useQv4Map);
  // The margin list (entries and default item) replaced by a copy of list.
  void MarginList(const qvTextMarginList& list) { qvTextCopyMarginList(margins_, list); }

 protected:
  // Paragraph properties are collected per paragraph here and written at its flushes.
  bool HoldsParagraphProperties() const override { return false; }
  qvString OutputEffects(const qvTextAttr& d) override;
  qvString OutputFontFaceName(const qvTextAttr& d) override;
  qvString OutputFont(const qvTextAttr& d) override;
  qvString OutputIndentation(const qvTextAttr& d) override;
  qvString OutputJustification(const qvTextAttr& d) override;
  qvString OutputTabs(const qvTextAttr&) override { return qvString(u""); }
  qvString OutputUnderline(const qvTextAttr& d) override;
  qvString OutputSpacing(const qvTextAttr& d) override;
  int IsSpecialChar(char16_t) override { return 0; }
  qvString ConvertSpecialChar(char16_t ch) override;
  qvString FlushJustification() override;
  qvString FlushIndentation() override;
  qvString FlushSpacing() override;

 private:
  void CopyFrom(const qvTextQvOut& o);
  unsigned Level(const qvUnitSpan& position) const;
  qvString SpacingCommand() const;

  qvTextMarginList margins_;
  int paragraphFormatting_;
  qvTextAttr paragraph_;
  int firstParagraph_ = 1;
  int paragraphStart_ = 1;
  int spacingPending_ = 1;
  int scopes_;
  // What the agent has in force for the face command's reset: bold, italic; and whether
  // the attribute change being written carries a face command.
  int bold_ = 0, italic_ = 0, faceWritten_ = 0;
  // The last line spacing command written.
  qvString lastSpacing_;
  // Without push and pop: for each scoped block open, whether a face or size was written
  // inside it (its end then writes \plain., the field's font, and what is in force again).
  std::vector<char> scopeFonts_;
};
