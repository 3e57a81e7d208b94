// qvTextMarkupEngineIn: the table-driven reader of markup made of prefixed command words,
// optional arguments and brace groups. It walks the text character by character, asks its
// tag map what a word means and leaves the meaning to the derived reader's OnCommand.
// Groups nest at most kMaxDepth deep (deeper raises 18440); the attribute in force when a
// group opens is sent again when it closes.
#pragma once
#include <cstdint>

#include "lib/core/qvunitspan.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/markup_map.h"
#include "lib/richtext/markup_sink.h"
#include "lib/richtext/tab.h"

class qvTextMarkupEngineIn : public qvTextMkIn {
 public:
  static constexpr int kMaxDepth = 200;
  using MarkupTag = qvMarkup::MarkupTag;

  void Translate() override;
  void SetSourceText(const qvString& text);
  void Reset();

  void PendingTab(qvTextTab::TypeCode t) { pendingTab_ = t; }
  qvTextTab::TypeCode PendingTab() const { return pendingTab_; }
  qvTextAttr& TextAttr() { return pending_; }
  const qvMarkupAttr* MarkupAttr() const { return map_; }
  const qvString* SourceText() const { return source_; }

  // The leading integer of text (after characters that end a command word) as a length:
  // n x 1000 / divisor thousandths of a point, in unit. False, leaving out alone, when
  // there is no number or it does not fit.
  bool LoadNumber(const qvString& text, qvUnitSpan::UnitCode unit, long divisor, qvUnitSpan& out) const;
  qvUnitSpan LoadNumber(const qvString& text, qvUnitSpan::UnitCode unit, long divisor) const;
  qvUnitSpan LoadNumber(const qvString& text) const { return LoadNumber(text, qvUnitSpan::DefaultUnits(), 20); }
  // The index of the group-close character that closes the group open at from. Escaped
  // characters and the data of a binary run (\binN) are not counted.
  unsigned SkipBlock(unsigned from, const qvString& text) const;
  // When text holds a binary run's word at the prefix at (the prefix, "bin", a count and
  // an optional blank), the index behind its data (at most the text's end); else 0.
  static unsigned BinaryRunAt(const qvString& text, unsigned at);

 protected:
  qvTextMarkupEngineIn(const qvString& text, const qvMarkupAttr* map);
  qvTextMarkupEngineIn(const qvTextMarkupEngineIn&) = default;
  qvTextMarkupEngineIn& operator=(const qvTextMarkupEngineIn&) = default;

  virtual int OnCommand(MarkupTag tag, const qvString& argument) = 0;
  virtual int SkipThisCommand(MarkupTag) { return 0; }
  virtual qvUnitSpan DefaultFontSize() { return qvUnitSpan(qvUnitSpan::UnitPoint, 12000); }
  virtual const qvString& DefaultTypeface();
  // Whether the text after a group's first unhandled command is dropped up to the next
  // command or group.
  virtual int SkipsAfterUnhandled() const { return 1; }
  // Whether the character that ends a command word is consumed with it.
  virtual int ConsumesTerminator(char16_t) const { return 1; }
  // Whether ch ends the command word read so far (word, without the prefix).
  virtual int EndsWord(const qvString& /*word*/, char16_t ch) const { return map_->EndsCommandWord(ch); }
  // Whether the character escape just read wants the next character of the text as the
  // second byte of a double-byte character; TrailByte then takes it.
  virtual int WantsTrailByte() const { return 0; }
  virtual void TrailByte(char16_t) {}
  // Whether the data of a binary run (\binN) after a command word is skipped.
  virtual int SkipsBinaryData() const { return 0; }
  // The text of the prefix followed by ch, a character that ends a word at once: ch itself,
  // '~' a blank.
  virtual char16_t ControlSymbol(char16_t ch) const { return ch == u'~' ? u' ' : ch; }

  virtual void FlushAttr();
  void FlushText();
  void RestartTextCollection() { textStart_ = position_ + 1; }
  void ParseBlock();
  // Characters of text to drop from here on (an escape counts as one).
  void SkipChars(unsigned n) { skipChars_ = n; }
  const qvTextAttr& InForce() const { return inForce_; }

 private:
  // Reads up to the group's close (or the end); returns at the close.
  void TranslateGroup();
  void Command(qvString& word);
  // ch seen again after a command: true when the group ends here.
  bool Revisit(char16_t ch);
  void HexEscape();

  int state_ = 0;
  int usesGroups_ = 1;
  char16_t groupOpen_ = 0, groupClose_ = 0, prefix_ = 0;
  const qvMarkupAttr* map_;
  const qvString* source_;
  qvTextAttr pending_;
  qvTextAttr inForce_{1};
  unsigned position_ = 0;
  unsigned textStart_ = 0;
  qvTextTab::TypeCode pendingTab_ = qvTextTab::Left;
  qvString typeface_;
  qvString word_;
  int depth_ = 0;
  int unhandled_ = 0;
  unsigned skipChars_ = 0;
  bool groupEnded_ = false;
};

// The alignment a tag from Justify to AlignBottom sets, applied to attr; false, leaving attr
// alone, for any other tag. Shared by the RTF and XHTML readers.
bool qvMarkupApplyAlignment(qvMarkup::MarkupTag tag, qvTextAttr& attr);
// attr's tab list (none when its tabs are not in force) made uniform: left tabs every interval.
qvTextTabList qvMarkupUniformTabs(const qvTextAttr& attr, const qvUnitSpan& interval);
