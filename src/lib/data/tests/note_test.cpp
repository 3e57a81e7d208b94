// Sticky notes: the note command in both forms as read and as written, the rules of the
// data format, the archive record, the binary block, and the binding to an application
// object.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/memory_stream.h"

namespace {

// The first note of the data.
qvDataVorlNote* FirstNote(qvDataFile& file) {
  // Stays null when the data holds no note, which is why callers that may meet that case assert on
  // the result. The tree owns the node, so the pointer is good only while the file object lives.
  qvDataNode* n = nullptr;
  file.DataSet()->EnumNodes(
      qvDataType::kVorlNote,
      [](qvDataNode* node, void* out) {
        // Returning 1 keeps the enumeration going, so later notes are visited too; the null test
        // is what keeps the first one.
        if (!*static_cast<qvDataNode**>(out)) *static_cast<qvDataNode**>(out) = node;
        return 1;
      },
      &n);
  return static_cast<qvDataVorlNote*>(n);
}

// Dividing by the span's own units per inch makes spans in different units comparable: 36000 inch
// units at 72000 to the inch give 0.5.
double Inches(const qvUnitSpan& s) { return s.Value() / s.UnitsPerInch(); }

// Positions and sizes in the data are hundredths of an inch, so "50 25" is expected as 0.5 and
// 0.25. The word "frame" selects the second form, which carries no text size or text colour; both
// are expected as 0.
TEST(DataNote, ReadsBothForms) {
  struct Case {
    const char* data;
    qvDataFormat format;
    double x, y, width, height;
    int32_t textSize;
    // In the first form icon and wordWrap share one flags number and keep their bit values: 3
    // gives icon 1 and wordWrap 2. The second form has a number for each, word wrap first, so "7 1
    // 0" is colour 7, wordWrap 1, icon 0.
    int colour, textColour, icon, wordWrap;
    const char* text;
  } cases[] = {
      {"^note 100 200 300 150 10 255 0 3 \"title\"\nline one\nline two\n", kDataFormatFirst, 1, 2, 3, 1.5, 10, 255, 0,
       1, 2, "line one\nline two"},
      {"^note frame 50 25 100 100 7 1 0\ntext\n", kDataFormatSecond, 0.5, 0.25, 1, 1, 0, 7, 0, 0, 1, "text"},
      // Missing numbers read as 0.
      {"^note 100\n", kDataFormatFirst, 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvString text = U(c.data);
    qvDataFile file(text, 0, nullptr);
    qvDataVorlNote* note = FirstNote(file);
    ASSERT_TRUE(note) << "case " << i;
    EXPECT_EQ(note->Format(), c.format) << "case " << i;
    // LoadLoc gives the position whichever form was read, so one check serves both.
    const qvCoordPair at = note->LoadLoc();
    EXPECT_DOUBLE_EQ(Inches(at.X()), c.x) << "case " << i;
    EXPECT_DOUBLE_EQ(Inches(at.Y()), c.y) << "case " << i;
    EXPECT_EQ(at.X().Units(), qvUnitSpan::UnitInch) << "case " << i;
    EXPECT_DOUBLE_EQ(Inches(note->Width()), c.width) << "case " << i;
    EXPECT_DOUBLE_EQ(Inches(note->Height()), c.height) << "case " << i;
    EXPECT_EQ(note->TextSize(), c.textSize) << "case " << i;
    EXPECT_EQ(note->Colour(), c.colour) << "case " << i;
    EXPECT_EQ(note->TextColour(), c.textColour) << "case " << i;
    EXPECT_EQ(note->Icon(), c.icon) << "case " << i;
    EXPECT_EQ(note->WordWrap(), c.wordWrap) << "case " << i;
    EXPECT_EQ(S(note->Text()), c.text) << "case " << i;
  }
}

TEST(DataNote, WritesTheFormOfItsFormat) {
  // The input has no quoted title; the one expected in the output is made from the note's text.
  const std::string first = "^note 100 200 300 150 10 255 0 3\nFirst line|rest of it\nsecond line\n";
  // Type 2 writes the first form back, with the flags and the title cut at the separator.
  EXPECT_NE(Rewritten(first, kDataFileExplicit)
                .find("^note 100 200 300 150 10 255 0 3 \"First line\"\nFirst line|rest of it\nsecond line\n"),
            std::string::npos);
  EXPECT_NE(Rewritten(first, kDataFileImplicit).find("^note 100 200 300 150 10 255 0 3 \"First line\"\n"),
            std::string::npos);
  // A title stops at the line's end and at 40 characters.
  EXPECT_NE(Rewritten("^note 1 1 1 1 0 0 0 0\nshort\nnext\n", kDataFileExplicit).find("0 \"short\"\nshort\nnext"),
            std::string::npos);
  const std::string longText(50, 'a');
  // Only the title is cut: of the 50 characters, 40 go between the quotes and all 50 follow as
  // text.
  EXPECT_NE(Rewritten("^note 1 1 1 1 0 0 0 0\n" + longText + "\n", kDataFileExplicit)
                .find("\"" + std::string(40, 'a') + "\"\n" + longText),
            std::string::npos);
  // The second form stays second in type 2 and cannot be written in type 1.
  const std::string second = "^note frame 50 25 100 100 7 1 0\ntext\n";
  EXPECT_NE(Rewritten(second, kDataFileExplicit).find("^note frame 50 25 100 100 7 1 0\ntext\n"), std::string::npos);
  qvString text = U(second);
  qvDataFile file(text, 0, nullptr);
  qvString out;
  // The note holds only second-form positions, so the implicit type has nothing to write it from
  // and raises an error instead of giving partial output.
  EXPECT_EQ(RaisedIds([&] { file.DataFileAsString(out, kDataFileImplicit); }), std::vector<int>{20483});
}

TEST(DataNote, SettingTheOtherPositionsGivesBothForms) {
  qvString text = U("^note 100 200 300 150 10 255 0 3\nx\n");
  qvDataFile file(text, 0, nullptr);
  qvDataVorlNote* note = FirstNote(file);
  // 36000 units are half an inch, written as 50. The other second-form coordinate is never set,
  // hence the 0 after it in the explicit output.
  note->X5(qvUnitSpan(qvUnitSpan::UnitInch, 36000));
  EXPECT_EQ(note->Format(), kDataFormatBoth);
  qvString out;
  file.DataFileAsString(out, kDataFileExplicit);
  // The explicit type prefers the second form once both are present. The flags 3 come out as "2
  // 1": word wrap keeps its bit value 2, then the icon.
  EXPECT_NE(S(out).find("^note frame 50 0 300 150 255 2 1\nx\n"), std::string::npos) << S(out);
  // The implicit type still finds the first-form position 100 200, which setting X5 left
  // untouched.
  file.DataFileAsString(out, kDataFileImplicit);
  EXPECT_NE(S(out).find("^note 100 200 300 150 10 255 0 3 \"x\"\n"), std::string::npos) << S(out);
}

TEST(DataNote, LengthsAreTruncatedHundredths) {
  qvDataVorlNote note;
  note.Format(kDataFormatFirst);
  // 72432 / 72000 is 1.006 inches, or 100.6 hundredths; truncation gives 100 where rounding would
  // give 101.
  note.X4(qvUnitSpan(qvUnitSpan::UnitInch, 72432));  // 1.006 inches
  // 25000 units to the millimetre times 25.4 is exactly one inch, so a metric width must also come
  // out as 100. Multiplying by 254 before dividing by 10 keeps the arithmetic in whole numbers.
  note.Width(qvUnitSpan(qvUnitSpan::UnitMillimetre, 25000 * 254 / 10));
  qvMemoryStreamFile memory;
  qvDataStreamFile out(u'^', nullptr, &memory);
  note.Output(out, kDataFileExplicit);
  // The 19 characters compared are the command, x, y, width, height and text size; the fields
  // never set are written as 0.
  EXPECT_EQ(S(memory.toString()).substr(0, 19), "^note 100 0 100 0 0") << S(memory.toString());
}

TEST(DataNote, TooLargeNumbersAreRefused) {
  // At 720 units to the hundredth, 2982617 makes 2147484240, just past the largest signed 32-bit
  // value 2147483647; 2982616 would still fit.
  qvString text = U("^note 2982617 0 0 0\n");
  // The constructor does the parsing, so the error is raised there and no file object comes into
  // being.
  EXPECT_EQ(RaisedIds([&] { qvDataFile file(text, 0, nullptr); }), std::vector<int>{20492});
}

TEST(DataNote, ArchiveAndBinaryBlockGiveTheNoteBack) {
  qvString text = U("^field f\nv\n^note frame 50 25 100 100 7 1 1\nhello\nworld\n");
  qvDataFile file(text, 0, nullptr);
  qvDataVorlNote* note = FirstNote(file);
  ASSERT_TRUE(note);
  qvMemoryStreamFile archive;
  note->Serialize(&archive, 1);
  // Flushed before the buffer is read, so that the bytes and the length taken below cover the
  // whole record.
  archive.Flush();
  qvFixedMemoryStreamFile in(static_cast<const char*>(archive), archive.Length());
  // The reader picks the node class from the type in the record and hands over a new node, which
  // the caller must delete.
  std::unique_ptr<qvDataNode> back(qvDataReadNodeByType(&in));
  ASSERT_EQ(back->Type(), qvDataType::kVorlNote);
  auto* copy = static_cast<qvDataVorlNote*>(back.get());
  EXPECT_EQ(copy->Format(), kDataFormatSecond);
  EXPECT_EQ(copy->X5(), note->X5());
  EXPECT_EQ(copy->Height(), note->Height());
  EXPECT_EQ(S(copy->Text()), "hello\nworld");
  EXPECT_EQ(copy->Colour(), 7);
  EXPECT_EQ(copy->Icon(), 1);
  EXPECT_EQ(copy->WordWrap(), 1);
  // A note gives no binary block of its own.
  EXPECT_EQ(note->GetBinary(), nullptr);
}

// An application object that counts its destructions and the updates asked of it.
class Sticky : public qvDataForeignAppObj {
 public:
  // The base constructor ties both directions: the node learns of this object as this object
  // learns of the node.
  Sticky(qvDataForeignNode* node, int* gone) : qvDataForeignAppObj(node), gone_(gone) {}
  // The count lives outside the object so that it can still be read after the node has deleted it.
  ~Sticky() override { ++*gone_; }
  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return 0x7001; }
  void UpdateForeignNode() override {
    // The cast gives null for an unbound object or another kind of node, and the update then does
    // nothing.
    if (auto* note = dynamic_cast<qvDataVorlNote*>(DataForeignNode())) note->Text(qvString(u"live"));
  }

 private:
  int* gone_;
};

TEST(DataNote, NodeAndApplicationObjectOwnEachOther) {
  int gone = 0;
  auto* note = new qvDataVorlNote();
  note->Format(kDataFormatFirst);
  auto* app = new Sticky(note, &gone);
  EXPECT_EQ(note->ForeignAppObj(), app);
  EXPECT_EQ(app->DataForeignNode(), note);
  // Written, the note takes the application's live state first.
  qvMemoryStreamFile memory;
  qvDataStreamFile out(u'^', nullptr, &memory);
  note->Output(out, kDataFileExplicit);
  // Both the title and the text read "live", so the update ran before either was written.
  EXPECT_NE(S(memory.toString()).find("\"live\"\nlive"), std::string::npos);
  // Deleting the node deletes the application object exactly once; a count of 2 would mean the two
  // destructors had called each other round.
  delete note;
  EXPECT_EQ(gone, 1);

  auto* other = new qvDataVorlNote();
  auto* second = new Sticky(other, &gone);
  qvMemoryStreamFile archive;
  // With a node bound, serializing raises nothing, in contrast to the unbound object below.
  second->Serialize(&archive, 0);
  delete second;  // takes the note with it
  EXPECT_EQ(gone, 2);

  int unbound = 0;
  // An object without a node may exist and be destroyed, here on the stack, but it has nothing to
  // serialize and raises an error.
  Sticky alone(nullptr, &unbound);
  EXPECT_EQ(RaisedIds([&] { alone.Serialize(&archive, 0); }), std::vector<int>{16464});
}

}  // namespace
