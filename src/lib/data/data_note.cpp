// Sticky notes: the "note" command, its output in both forms and its archive record.
#include "lib/data/data_note.h"

#include <cmath>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"
#include "lib/data/foreign_words.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr int32_t kUnitsPerHundredth = 720;  // 72 000 units an inch
constexpr uint32_t kTitleLength = 40;

// Hundredths of an inch as a span of 72 000 units an inch; 20492 when it does not fit.
qvUnitSpan Hundredths(int32_t n) {
  // Multiplied in 64 bits so that the range can be tested before narrowing: 2982616 gives
  // 2147483520 and fits, 2982617 gives 2147484240 and is refused.
  const int64_t v = int64_t{n} * kUnitsPerHundredth;
  if (v > INT32_MAX || v < INT32_MIN) QvExThrow(qvFormat(qvDataMsg::kNoteNumberTooLarge) << n);
  return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(v));
}

// A length in whole hundredths of an inch, truncated toward zero, and a blank.
qvString InHundredths(const qvUnitSpan& span) {
  // Values read by Hundredths come back unchanged: 250 is kept as 180000 units and written as 250.
  // A span between two hundredths loses the rest, so 1079 units give 1.
  const double h = std::trunc(100.0 * span.Value() / span.UnitsPerInch());
  return qvForeignLine::Text(static_cast<int64_t>(h)) + qvString(u" ");
}

qvString Blank(int64_t n) { return qvForeignLine::Text(n) + qvString(u" "); }

}  // namespace

qvDataVorlNote::qvDataVorlNote(const qvRegObj&) { qvObj::Register(this); }

qvDataVorlNote& qvDataVorlNote::operator=(const qvDataVorlNote& o) {
  if (this == &o) return *this;
  qvDataForeignNode::operator=(o);
  // The fields are copied directly, not through setters such as X4, which could turn the format
  // into kDataFormatBoth.
  CopyFields(o);
  return *this;
}

void qvDataVorlNote::CopyFields(const qvDataVorlNote& o) {
  x4_ = o.x4_, y4_ = o.y4_, x5_ = o.x5_, y5_ = o.y5_;
  width_ = o.width_, height_ = o.height_;
  text_ = o.text_;
  colour_ = o.colour_, wordWrap_ = o.wordWrap_, icon_ = o.icon_;
  textSize_ = o.textSize_, textColour_ = o.textColour_;
}

qvCoordPair qvDataVorlNote::LoadLoc() const {
  return Format() == kDataFormatFirst ? qvCoordPair(x4_, y4_) : qvCoordPair(x5_, y5_);
}

qvDataNode* qvDataVorlNote::CmdVorlNote(qvDataStreamFile& stream, const qvString&) {
  using qvForeignLine::Number;
  auto note = std::make_unique<qvDataVorlNote>();
  note->qvDataObj::DataApplication(stream.DataApplication());
  std::vector<qvString> words = qvForeignLine::Words(stream);
  const int second = !words.empty() && words[0] == qvDataWords::SecondForm();
  // With the keyword removed, X, Y, width and height have the indexes 0 to 3 in both forms.
  if (second) words.erase(words.begin());
  // The format must be set before the positions: X5 on a note of the first format, or X4 on one of
  // the second, would switch it to kDataFormatBoth.
  note->Format(second ? kDataFormatSecond : kDataFormatFirst);
  const qvUnitSpan x = Hundredths(Number(words, 0)), y = Hundredths(Number(words, 1));
  if (second) note->X5(x), note->Y5(y);
  else note->X4(x), note->Y4(y);
  note->Width(Hundredths(Number(words, 2)));
  note->Height(Hundredths(Number(words, 3)));
  if (second) {
    note->Colour(Number(words, 4));
    note->WordWrap(Number(words, 5));
    note->Icon(Number(words, 6));
  } else {
    note->TextSize(Number(words, 4));
    note->Colour(Number(words, 5));
    note->TextColour(Number(words, 6));
    // FLAGS 3 sets both properties. Word wrap is then kept as 2, not 1, so test it for nonzero
    // rather than comparing it with 1.
    const int32_t flags = Number(words, 7);
    note->Icon(flags & 1);
    note->WordWrap(flags & 2);
  }
  qvString text;
  stream.ReadToNextCommand(text, 0);
  note->Text(text);
  return note.release();
}

void qvDataVorlNote::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  UpdateFromApp();
  const qvDataFormat f = Format();
  int second = 0;
  // A note of both formats goes out in the second form for type 2 and in the first form for other
  // types. The refusal comes before anything is written to the stream.
  if (type == kDataFileExplicit) second = f == kDataFormatSecond || f == kDataFormatBoth;
  else if (f != kDataFormatFirst && f != kDataFormatBoth) QvExThrow(qvDataMsg::kNotInDataSet);
  qvString line = qvDataWords::Note() + qvString(u" ");
  if (second) line += qvDataWords::SecondForm() + qvString(u" ");
  line += InHundredths(second ? x5_ : x4_) + InHundredths(second ? y5_ : y4_);
  line += InHundredths(width_) + InHundredths(height_);
  stream.WriteCommandName(line);
  if (second) {
    stream.WriteString(Blank(colour_) + Blank(wordWrap_));
    stream.WriteNL(qvForeignLine::Text(icon_));
  } else {
    stream.WriteString(Blank(textSize_) + Blank(colour_) + Blank(textColour_) + Blank((icon_ ? 1 : 0) + (wordWrap_ ? 2 : 0)));
    // The title stands on the command line: it ends at the separator or the line's end.
    qvString title;
    uint32_t at = 0;
    text_.GetToken(qvDataWords::Kind5Separator() + qvString(u"\r\n"), title, at);
    // Cutting the title loses nothing, since the whole text follows below on lines of its own, and
    // CmdVorlNote does not use the title.
    if (title.Length() > kTitleLength) title.Truncate(kTitleLength);
    stream.WriteNL(qvString(u"\"") + title + qvString(u"\""));
  }
  stream.WriteNL(text_);
}

void qvDataVorlNote::FileRead(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataForeignNode::FileRead(f);
  // The spans have no tags in the record, so this order must stay the same as the one in
  // Serialize.
  for (qvUnitSpan* span : {&x4_, &y4_, &x5_, &y5_, &width_, &height_}) UnitSpanFileRead(*span, f);
  StringFileRead(text_, f);
  int32_t n = 0;
  f->ReadNum(&n), colour_ = n;
  // Any nonzero value becomes 1, so a word wrap of 2 taken from FLAGS comes back from an archive
  // as 1.
  f->ReadNum(&n), wordWrap_ = n != 0;
  f->ReadNum(&n), icon_ = n != 0;
  f->ReadNum(&textSize_);
  f->ReadNum(&n), textColour_ = n;
  f->EndDeserialize();
}

void qvDataVorlNote::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  // The type id belongs to the outer record, so flag 1 is cleared for the inner one. The base
  // Serialize calls the virtual FileSave, so a more derived override writes the inner record.
  qvDataNode::Serialize(f, flags & ~1ul);
  UpdateFromApp();
  for (const qvUnitSpan* span : {&x4_, &y4_, &x5_, &y5_, &width_, &height_}) span->Serialize(f, 0);
  text_.Serialize(f, 0);
  // Plain numbers in the order FileRead takes them; a new field has to be added at the same place
  // in both methods.
  for (int32_t n : {int32_t{colour_}, int32_t{wordWrap_}, int32_t{icon_}, textSize_, int32_t{textColour_}}) f->WriteNum(n);
  f->EndSerialize();
}
