// qvDataVorlNote: a sticky note attached to a filled form, read from and written as the
// "note" command. Positions and sizes are given in hundredths of an inch and kept as
// spans of 72 000 units an inch.
//
//   first form:   ^note X Y WIDTH HEIGHT TEXTSIZE COLOUR TEXTCOLOUR FLAGS "TITLE"
//   second form:  ^note KEYWORD X Y WIDTH HEIGHT COLOUR WORDWRAP ICON
//   then, in both: the note's text, up to the next command line
//
//   field        first form              second form
//   X, Y         X4, Y4                  X5, Y5
//   FLAGS        1 icon, 2 word wrap     (ICON and WORDWRAP given apart)
//   TITLE        written only: the text up to the first character of message 16563 or
//                line end, at most 40 characters; ignored when read
//
// KEYWORD is message 20543. Missing numbers read as 0. File type 2 writes the second form
// when the note was given in it, any other type only the first form (20483 otherwise).
//
// Archive record (Serialize; FileRead reads the same):
//   { [type id] | foreign node record (foreign_node.h) | X4 Y4 X5 Y5 WIDTH HEIGHT as span
//     records | text (string record) | colour | word wrap 0/1 | icon 0/1 | text size |
//     text colour }   (signed numbers)
#pragma once

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/data/foreign_node.h"

class qvDataVorlNote : public qvDataForeignNode {
 public:
  explicit qvDataVorlNote(qvDataForeignAppObj* app = nullptr) : qvDataForeignNode(app) {}
  explicit qvDataVorlNote(const qvRegObj&);
  qvDataVorlNote(const qvDataVorlNote& o) : qvDataForeignNode(o) { CopyFields(o); }
  qvDataVorlNote& operator=(const qvDataVorlNote& o);

  qvObj* NewInstance() const override { return new qvDataVorlNote(); }
  uint16_t Type() const override { return qvDataType::kVorlNote; }
  int IsDerivedFrom(uint16_t type) const override {
    return type == qvDataType::kVorlNote || qvDataForeignNode::IsDerivedFrom(type);
  }
  qvDataNode* Clone() const override { return new qvDataVorlNote(*this); }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void FileRead(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;

  static qvDataNode* CmdVorlNote(qvDataStreamFile& stream, const qvString& word);

  const qvUnitSpan& X4() const { return x4_; }
  const qvUnitSpan& Y4() const { return y4_; }
  const qvUnitSpan& X5() const { return x5_; }
  const qvUnitSpan& Y5() const { return y5_; }
  // Setting a first-form position turns format 2 into 3, a second-form one 1 into 3.
  void X4(const qvUnitSpan& v) { x4_ = v, Given(kDataFormatSecond); }
  void Y4(const qvUnitSpan& v) { y4_ = v, Given(kDataFormatSecond); }
  void X5(const qvUnitSpan& v) { x5_ = v, Given(kDataFormatFirst); }
  void Y5(const qvUnitSpan& v) { y5_ = v, Given(kDataFormatFirst); }
  const qvUnitSpan& Width() const { return width_; }
  const qvUnitSpan& Height() const { return height_; }
  void Width(const qvUnitSpan& v) { width_ = v; }
  void Height(const qvUnitSpan& v) { height_ = v; }
  const qvString& Text() const { return text_; }
  void Text(const qvString& t) { text_ = t; }
  int Colour() const { return colour_; }
  void Colour(int c) { colour_ = c; }
  int WordWrap() const { return wordWrap_; }
  void WordWrap(int w) { wordWrap_ = w; }
  int Icon() const { return icon_; }
  void Icon(int i) { icon_ = i; }
  int32_t TextSize() const { return textSize_; }
  void TextSize(int32_t s) { textSize_ = s; }
  int TextColour() const { return textColour_; }
  void TextColour(int c) { textColour_ = c; }
  // The position of the form the note was given in: (X4, Y4) for format 1, else (X5, Y5).
  qvCoordPair LoadLoc() const;

 private:
  void Given(qvDataFormat other) {
    if (Format() == other) Format(kDataFormatBoth);
  }
  void CopyFields(const qvDataVorlNote& o);

  qvUnitSpan x4_{qvUnitSpan::UnitInch, 0}, y4_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan x5_{qvUnitSpan::UnitInch, 0}, y5_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan width_{qvUnitSpan::UnitInch, 0}, height_{qvUnitSpan::UnitInch, 0};
  qvString text_{u""};
  int colour_ = -1;
  int wordWrap_ = 0;
  int icon_ = 0;
  int32_t textSize_ = 0;
  int textColour_ = 0;
};
