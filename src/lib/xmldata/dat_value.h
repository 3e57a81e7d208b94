// One data value: its field (or global) line and its value lines, with the command prefix
// switched around a value that has a line beginning with it, and the reader's record
// characters switched around a value that holds them. A rich-text value (content type
// text/html) is translated into in-line text commands first (dat_rich_text.cpp): it is
// written after an "inline on" line, with a "tab" line of its margins and, with enhanced
// rich text, its field name followed by the first paragraph's alignment suffix and a
// lead-in naming the field. In-line commands then stay on for the agent's run, so every
// plain value written after the first rich one has its backslashes doubled.
#pragma once

#include <functional>

#include "lib/core/small_blocks.h"
#include "lib/formsvc/data/data_nodes.h"
#include "lib/xmldata/dat_object.h"

// How rich-text values are written: the settings' paragraph end, line end and line
// height commands, strike-out and span push and pop. One for every value of a run.
struct qvDatRichStyle {
  qvString paragraphEnd;
  qvString lineEnd;
  qvString lineHeight;
  int supportsStrike = 0;
  int spanPushPop = 0;
  // Where warnings about a value go: a message id and its text (none: nowhere).
  std::function<void(uint16_t id, const qvString& text)> warn;

  // Every setting empty or off.
  static const qvDatRichStyle& Defaults();
};

class qvDatValue : public qvDatObject {
 public:
  qvDatValue(const KivoDataValue& value, int allFieldsGlobal, int enhanced);
  // The same with the value's name as the caller already read it.
  qvDatValue(const KivoDataValue& value, const qvString& name, int allFieldsGlobal, int enhanced);
  ~qvDatValue() override = default;
  // A record's values are made and freed by the hundred.
  QV_SMALL_BLOCK_ALLOCATION;

  void output(qvStreamFile& out) override;
  int isGlobal() const override;
  void name(qvString& out) override;
  const qvString& className() const override;
  Kind kind() const override { return kValueWriter; }

  // The rich-text settings (Defaults() until set); the object must outlive the writing.
  void richStyle(const qvDatRichStyle* style) { style_ = style; }

  // Chooses the prefix for text and, when it changes, writes the switch to it; 1 then.
  // 29247 when no character is free.
  int testForPrefix(qvString& text, qvStreamFile& out);
  // Enhanced rich text: what rich text values will be written with.
  int enhanced() const { return enhanced_; }
  // Whether in-line commands are on at the agent; set by the first rich value written, so
  // every writer of one run shares it. None: each value on its own.
  void inlineState(int* on) { inlineOn_ = on; }

  // The value as XHTML translated into in-line commands: text replaced by them, the tab
  // text (the margins, empty without) and the alignment suffix (enhanced rich text).
  // 29246 with the text library's error; a warning 29259 names the elements of the value
  // that carry no formatting (read for their text only).
  void translateRichText(qvString& text, const qvString& name, qvString& tabText, qvString& alignSuffix);
  // The value element's XML made an html document element: its tags renamed, its
  // namespace declarations kept, its other attributes dropped.
  static qvString htmlDocument(const qvString& xml);
  // The lead-in of an enhanced rich value: \plain.\defineresolveuser:ymqt_fieldname,NAME.
  // (NAME quoted when it holds a full stop, which would end the argument).
  static qvString leadIn(const qvString& name);

 private:
  // The value's match, read once: the writer asks for it as it writes and its group after.
  int match() const;

  KivoDataValue value_;
  qvString name_;
  mutable int match_ = -1;
  int allFieldsGlobal_;
  int enhanced_;
  const qvDatRichStyle* style_ = &qvDatRichStyle::Defaults();
  char16_t prefix_ = u'^';
  int* inlineOn_ = nullptr;
};
