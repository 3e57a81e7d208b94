// One data value: its field (or global) line and its value lines, with the command prefix
// switched around a value that has a line beginning with it, and the reader's record
// characters switched around a value that holds them.
#pragma once

#include "lib/formsvc/data/data_nodes.h"
#include "lib/xmldata/dat_object.h"

class qvDatValue : public qvDatObject {
 public:
  qvDatValue(const KivoDataValue& value, int allFieldsGlobal, int enhanced);
  ~qvDatValue() override = default;

  void output(qvStreamFile& out) override;
  int isGlobal() const override;
  void name(qvString& out) override;
  const qvString& className() const override;

  void newPara(const qvString& text) { paragraphEnd_ = text; }
  void newLine(const qvString& text) { lineEnd_ = text; }
  void lineHeight(const qvString& text) { lineHeight_ = text; }
  void supportsStrikeout(const int& on) { supportsStrike_ = on; }
  void richTextSpanPushPop(const int& on) { spanPushPop_ = on; }

  // Chooses the prefix for text and, when it changes, writes the switch to it; 1 then.
  // 29247 when no character is free.
  int testForPrefix(qvString& text, qvStreamFile& out);
  // Enhanced rich text: what rich text values will be written with.
  int enhanced() const { return enhanced_; }

 private:
  // The value's match, read once: the writer asks for it as it writes and its group after.
  int match() const;

  KivoDataValue value_;
  mutable int match_ = -1;
  int allFieldsGlobal_;
  int enhanced_;
  qvString paragraphEnd_;
  qvString lineEnd_;
  qvString lineHeight_;
  int supportsStrike_ = 0;
  int spanPushPop_ = 0;
  char16_t prefix_ = u'^';
};
