// qvTextQvIn: reads the print agent's in-line text commands back into a markup sink, as the
// agent parses them: a backslash, the command word and its argument up to a terminator
// (TAB, LF, CR, blank, backslash, full stop, the end); a full stop belongs to the command,
// the other terminators stay text. A stretch in double quotes or apostrophes runs to the
// same quote, terminators inside it do not count, and a doubled quote inside it is one
// quote. Two backslashes are one backslash; a backslash before no word is text.
//
// Understood: \b. \b0. \i. \i0. \ul. \ul0. \uldb. \fn"FACE". \fsN. (tenths of a point)
// \li. (Indent) \li0. (left margin 0) \ui. (Outdent) \t. \tab. (TAB) \n. (a paragraph
// mark, the line end after it included) \plain. and the alignment groups
// \group!ymqt_left. (center, right): a paragraph mark, then that alignment. \up0. and
// \strike. are read and ignored; any other command is dropped with its argument, the text
// after it kept.
#pragma once

#include "lib/richtext/rtf_in.h"

class qvTextQvIn : public qvTextRtfIn {
 public:
  // map null: qvMarkupQv4Attr::GetDefault(0, "", "", "", 0), which empties the shared
  // in-line map's strings and disables its strike words.
  qvTextQvIn(const qvString& text, const qvMarkupAttr* map = nullptr);

  void Translate() override;

 protected:
  int OnCommand(MarkupTag tag, const qvString& argument) override;
  // The in-line commands have no hyphen symbols: a backslash before '-' or '_' is that
  // character, as the engine reads it.
  char16_t ControlSymbol(char16_t ch) const override { return qvTextMarkupEngineIn::ControlSymbol(ch); }

 private:
  // The command at text[at] (a backslash before a word): its end, and its word and
  // argument with the quotes resolved; false when no word follows.
  bool ReadCommand(const qvString& text, uint32_t at, uint32_t& end, qvString& word) const;

  const qvString* text_;
};
