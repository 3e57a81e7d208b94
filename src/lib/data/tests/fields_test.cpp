// Fields, globals and their names: the group of command lines a field reads, what each
// file type writes back, flags, comments, rich text and the legalized names.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"
#include "lib/data/prefix_switch.h"

namespace {

// The data's first field.
struct FirstField {
  explicit FirstField(const std::string& data) : text(U(data)), file(text, 0, nullptr) {
    field = file.DataSet()->LookupField(U(""), 1);
    int32_t n = 1;
    if (!field) field = FindAny(file.DataSet(), n);
  }
  static qvDataFieldNode* FindAny(qvDataNode* node, int32_t&) {
    struct Hit {
      qvDataFieldNode* f = nullptr;
    } hit;
    node->EnumFields(
        [](qvDataFieldNode* f, void* c) {
          static_cast<Hit*>(c)->f = f;
          return 0;
        },
        &hit);
    return hit.f;
  }
  qvString text;
  qvDataFile file;
  qvDataFieldNode* field;
};

// The data written back: a file that names no symbol set is written without one.
std::string Body(const std::string& data, qvDataFileType type) { return Rewritten(data, type); }

TEST(DataFields, WrittenBackPerFileType) {
  struct Case {
    const char* data;
    qvDataFileType type;
    const char* written;
  } cases[] = {
      {"^field Form\nx\n", kDataFileImplicit, "^field Form\nx\n"},
      {"^field Form\nx\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field QV_Form\nx\n^fieldflags FNM\n^endsection\n"},
      {"^field a\nv\n^graph G1\n", kDataFileImplicit, "^field a\n^graph G1\n"},
      {"^field a\nv\n^comment one\n^comment two\n", kDataFileImplicit, "^field a\nv\n^comment two\n"},
      {"^field a\nv\n^fieldflags L 12 NM\n", kDataFileImplicit, "^field a\nv\n"},
      {"^field a\nv\n^fieldflags NM L 12\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\nv\n^fieldflags L 12 NM\n^endsection\n"},
      {"^field a\nv\n^fieldflags M MO P I\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\nv\n^fieldflags M P I\n^endsection\n"},
      {"^field a\nv\n^fieldflags K4\n^field QV_USER_CARD\nu\n^field b\nw\n", kDataFileImplicit, "^field b\nw\n"},
      {"^inline on\n^field r\n{\\b x}\n^field e\n^inline off\n^field p\nq\n", kDataFileGroups,
       "^inline on\n^field r\n{\\b x}\n^inline off\n^field e\n^field p\nq\n"},
      {"^field a\nv\n^comment qvspecial note text\n", kDataFileImplicit, "^field a\nv\n^comment qvspecial note text\n"},
      {"^global  Name \nv\n^field a\n1\n", kDataFileImplicit, "^global Name \nv\n^field a\n1\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Body(cases[i].data, cases[i].type), cases[i].written) << "case " << i;
}

// The prefix a value is written under: the first candidate that begins none of its lines
// (or its comment's), "~", "`" and "@" never among them.
TEST(DataFields, APrefixThatBeginsNoLine) {
  const struct {
    const char* value;
    const char* comment;
    char16_t expected;
  } cases[] = {
      {"a^b\nc ^", "", u'^'},       // not at a line start
      {"^job X", "", u'!'},          // the first line
      {"a\n^b\n!c", "", u'#'},      // later lines, and the first candidate taken too
      {"a\r^b", "", u'!'},           // after a carriage return
      {"x", "^c", u'!'},             // the comment's lines count
      {"^\n!\n#\n$\n%\n*\n(\n)\n-\n+\n=\n?", "", u'^'},  // every candidate taken
  };
  for (const auto& c : cases) {
    const qvString value = U(c.value), comment = U(c.comment);
    EXPECT_EQ(qvDataPrefixFor({&value, &comment}, u'^'), c.expected) << c.value;
  }
  // Written and read back, a value with such lines is itself, and so is the file.
  const std::string once = Body("^prefix !\n!field a\n^one\n^two\n!prefix ^\n", kDataFileImplicit);
  EXPECT_EQ(once, "^prefix !\n!field a\n^one\n^two\n!prefix ^\n");
  EXPECT_EQ(Body(once, kDataFileImplicit), once);
}

// Odd flag lines: every flag line after a field is that field's (tokens of no meaning are
// passed over), and what is written reads back and writes the same again; a flag line
// that follows no field is refused. The first case is a fuzzer's input that once changed
// on every rewrite.
TEST(DataFields, OddFlagLinesReachAFixedPoint) {
  struct Case {
    const char* data;
    qvDataFileType type;
    const char* written;  // empty: refused with the message
    int message;
  } cases[] = {
      {" \n^field\n^fieldflags d\n^fieldflags n1\n^fieldflags ^\n^fieldflags\n^fieldflags ", kDataFileExplicit,
       "^transaction\n^section 1\n^field \n^endsection\n", 0},
      {" \n^field\n^fieldflags d\n^fieldflags n1\n^fieldflags ^\n^fieldflags\n^fieldflags ", kDataFileImplicit, "^field \n", 0},
      {" \n^field\n^fieldflags d\n^fieldflags n1\n^fieldflags ^\n^fieldflags\n^fieldflags ", kDataFileGroups,
       "^field \n", 0},
      {"^field a\nv\n^fieldflags M\n^fieldflags\n^fieldflags L 3 P\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\nv\n^fieldflags M P L 3\n^endsection\n", 0},
      {"^fieldflags M\n^field a\nv\n", kDataFileExplicit, "", 20494},
      {"^field a\nv\n^section s\n^fieldflags M\n^field b\n^endsection\n", kDataFileExplicit, "", 20494},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].message) {
      const std::string once = Body(cases[i].data, cases[i].type);
      EXPECT_EQ(once, cases[i].written) << "case " << i;
      EXPECT_EQ(Body(Rewritten(cases[i].data, cases[i].type), cases[i].type), once) << "case " << i;
      continue;
    }
    qvString text = U(cases[i].data);
    EXPECT_EQ(RaisedIds([&] { qvDataFile file(text, 0, nullptr); }), std::vector<int>{cases[i].message}) << "case " << i;
  }
}

TEST(DataFields, ReadState) {
  FirstField rich("^inline on\n^field r\nv\x01\x01\n^fieldflags MD CD VD U V\n");
  qvDataFieldNode& f = *rich.field;
  EXPECT_EQ(S(f.FieldData()), "v  ");
  EXPECT_TRUE(f.FieldAllowFontChanges());
  EXPECT_TRUE(f.FieldMandOverridden() && f.FieldMandOverride());
  EXPECT_TRUE(f.FieldCalcOverridden() && f.FieldCalcOverride());
  EXPECT_TRUE(f.FieldValidOverridden() && f.FieldValidOverride());
  EXPECT_TRUE(f.FieldProtectedSet() && !f.FieldProtect());
  EXPECT_TRUE(f.FieldInvisibleSet() && !f.FieldInvisible());

  FirstField special("^field s\nv\n^comment qvspecial the note\n");
  EXPECT_EQ(special.field->FieldFldType(), 5u);
  EXPECT_EQ(S(special.field->FieldData()), "v|@qvcomment@the note");
  special.field->FieldData(U("w"));
  EXPECT_TRUE(special.field->Comment().IsEmpty());

  // A copy has no comment; its flags and value are the field's.
  FirstField commented("^field c\nv\n^comment kept\n^fieldflags NM\n");
  qvDataFieldNode copy(*commented.field);
  EXPECT_TRUE(copy.Comment().IsEmpty());
  EXPECT_EQ(S(copy.FieldData()), "v");
  EXPECT_FALSE(copy.FieldModify());
}

TEST(DataFields, NamesAsReadAndLegalized) {
  struct Case {
    const char* read;
    const char* stored;
    int modified;
  } cases[] = {
      {"Form", "QV_Form", 1},      {"form", "QV_form", 1},     {"FormX", "FormX", 0},
      {"qv_Total", "qv_Total", 0}, {"Qv_a-b", "Qv_a-b", 0},    {"qvTotal", "qvTotal", 0},
      {"Unit Price", "Unit0x20Price", 1}, {"2ndLine", "QV_2ndLine", 1}, {"_x", "QV__x", 1},
      {"a-b", "a0x2db", 1},        {"xxqvNullFieldxx", "QV_xxqvNullFieldxx", 1},
      {"a0x2db", "a0x2db", 0},    {"\xe2\x82\xac-0x", "QV_0x20ac0x2d0x", 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FirstField f(std::string("^field ") + cases[i].read + "\n1\n");
    ASSERT_NE(f.field, nullptr) << "case " << i;
    EXPECT_EQ(S(f.field->Name()), cases[i].stored) << "case " << i;
    EXPECT_EQ(f.field->FieldNameModified(), cases[i].modified) << "case " << i;
    EXPECT_EQ(S(f.field->OriginalFieldName()), cases[i].read) << "case " << i;
    EXPECT_EQ(f.file.DataSet()->LookupField(U(cases[i].stored), 1), f.field) << "case " << i;
  }
  EXPECT_EQ(S(QvDataOriginalFieldName(U("a0x2db"))), "a-b");
  EXPECT_EQ(S(QvDataOriginalFieldName(U("QV_Form"))), "Form");
  qvString empty(u"");
  QvDataLegalFieldName(empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_LT(QvDataReservedWordCompare(U("Abc"), U("abd")), 0);
  EXPECT_EQ(QvDataReservedWordCompare(U("FORM"), U("form")), 0);
  EXPECT_LT(QvDataReservedWordCompare(U("ab"), U("abc")), 0);
  EXPECT_LT(QvDataReservedWordCompare(U("_"), U("A")), 0);  // only A to Z are folded

  qvDataFile::UseOriginalNames(1);
  FirstField kept("^field Form\nx\n");
  qvDataFile::UseOriginalNames(0);
  EXPECT_EQ(S(kept.field->Name()), "Form");
  EXPECT_FALSE(kept.field->FieldNameModified());
}

TEST(DataFields, GlobalReadInsideAPageMovesToItsRecord) {
  qvString text = U("^transaction\n^section 1\n^field a\n1\n^global inner \ng\n^endsection\n");
  qvDataFile file(text, 0, nullptr);
  qvDataTrans* record = file.DataSet()->FindTransaction(0);
  ASSERT_EQ(record->NumberOfGlobals(), 1u);
  EXPECT_EQ(S(record->GlobalAt(0)->FieldName()), "inner ");
  EXPECT_EQ(record->Children()[0], record->GlobalAt(0));
  EXPECT_EQ(record->SectionAt(0)->NumberOfFields(), 1u);
}

}  // namespace
