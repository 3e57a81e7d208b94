// The node tree: names and hashes, lookups, marks, locks, output order and the
// character-delimited export, on trees built by hand and read from data.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/memory_stream.h"

namespace {

qvDataFieldNode* Field(const char* name, const char* value) {
  auto* f = new qvDataFieldNode(U(name));
  f->FieldData(U(value));
  return f;
}

TEST(DataNodeTree, NamesAndHashes) {
  EXPECT_EQ(HashName(U("Name")), HashName(U("NAME")));
  EXPECT_EQ(HashName(U("n")), 110u);
  const std::string long64(64, 'a');
  EXPECT_EQ(HashName(U(long64 + "x")), HashName(U(long64 + "y")));
  qvDataSect s(U(long64 + "x"));
  EXPECT_FALSE(s.CheckName(U(long64 + "y"), HashName(U(long64 + "y"))));
  EXPECT_TRUE(s.CheckName(U(long64 + "X"), 0));
  EXPECT_FALSE(s.CheckName(U(long64 + "X"), 12345));
}

TEST(DataNodeTree, LookupsMarksAndLocks) {
  qvDataSect top(U("top"));
  auto* inner = new qvDataSect(U("inner"));
  top.Append(Field("a", "1"));
  top.Append(inner);
  inner->Append(Field("a", "2"));
  top.Append(Field("b", "3"));
  EXPECT_EQ(top.LookupType(qvDataType::kSect, 1), &top);
  EXPECT_EQ(top.LookupType(qvDataType::kSect, 2), inner);
  EXPECT_EQ(S(top.LookupField(U("A"), 2)->FieldData()), "2");
  EXPECT_EQ(top.LookupField(U("a"), 3), nullptr);
  EXPECT_EQ(top.LookupNode(5), top.Children()[2]);
  EXPECT_EQ(top.Children()[2]->Position(), 2u);

  top.Matched(1);
  inner->Matched(1);
  EXPECT_TRUE(inner->Matched());
  EXPECT_FALSE(top.Children()[0]->Matched());
  top.Matched(0);
  EXPECT_FALSE(inner->Matched());

  qvDataNode* a = top.Children()[0];
  a->Lock();
  a->UnLock();
  EXPECT_EQ(RaisedIds([&] { a->UnLock(); }), std::vector<int>{qvDataMsg::kUnlockNotLocked});
  a->IsLoaded(0);
  EXPECT_EQ(RaisedIds([&] { a->Lock(); }), std::vector<int>{qvDataMsg::kLockNotLoaded});

  a->Changed();
  EXPECT_EQ(a->ChangedVal(), 1);
  top.ResetChanged();
  EXPECT_FALSE(a->HasChanged());
  delete a;
  EXPECT_EQ(top.Children().Count(), 2u);
}

TEST(DataNodeTree, FieldsBeforeSectionsUnlessFlattened) {
  const std::string data = "^transaction\n^section 1\n^section 2\n^field inner\ni\n^endsection\n^field outer\no\n^endsection\n";
  EXPECT_EQ(Rewritten(data, kDataFileExplicit).substr(Rewritten(data, kDataFileExplicit).find("^transaction")),
            "^transaction\n^section 1\n^field outer\no\n^section 2\n^field inner\ni\n"
            "^endsection\n^endsection\n");
  qvString text = U(data);
  qvDataFile file(text, 0, nullptr);
  file.Flatten(1);
  qvString out;
  file.DataFileAsString(out, kDataFileExplicit);
  EXPECT_NE(S(out).find("^section 2\n^field inner\ni\n^endsection\n^field outer"), std::string::npos);
}

// A value that the print agent would end at its field character or a form feed, and read
// the rest of as a record, is not written into a data file: the save fails, naming the
// field; other values go as they are.
TEST(DataNodeTree, AValueThatWouldEndItsFieldIsNotWritten) {
  struct Case {
    const char* value;
    bool refused;
  } cases[] = {{"5`^shell x", true}, {"a\fb", true}, {"5 ^shell x", false}, {"plain", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    qvString text = U("^field price\nold\n");
    qvDataFile file(text, 0, nullptr);
    qvDataFieldNode* price = file.DataSet() ? file.DataSet()->LookupField(U("price"), 1) : nullptr;
    ASSERT_NE(price, nullptr);
    price->FieldData(U(c.value));
    qvString out;
    try {
      file.DataFileAsString(out, kDataFileExplicit);
      EXPECT_FALSE(c.refused) << S(out);
      EXPECT_NE(S(out).find(std::string("^field price\n") + c.value + "\n"), std::string::npos) << S(out);
    } catch (const qvExFull& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(e.FirstResId(), qvDataMsg::kValueEndsField);
    }
  }
}

TEST(DataNodeTree, DelimitedExport) {
  struct Case {
    const char* values[3];
    int32_t max;
    const char* line;
    uint32_t warnings;
  } cases[] = {
      {{"a", "b'c", "d,e"}, 100, "a,'b''c','d,e'\n", 0},
      {{"abc", "def", nullptr}, 5, "abc\ndef\n", 1},
      {{"toolong", "x", nullptr}, 5, "toolong\nx\n", 2},
      // What the print agent would take for more than a value goes in quotes: the prefix
      // at the start, the field character, a form feed.
      {{"^eject", "5`^shell x", "a\fb"}, 100, "'^eject','5`^shell x','a\fb'\n", 0},
      {{"x^y", "plain", nullptr}, 100, "x^y,plain\n", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvDataSect s(U("1"));
    for (const char* v : cases[i].values)
      if (v) s.Append(Field("f", v));
    s.Append(new qvDataGlobal(U("g")));
    qvMemoryStreamFile out;
    qvArray<qvString> warnings;
    s.OutputCD(out, u',', u'\'', cases[i].max, warnings);
    EXPECT_EQ(std::string(static_cast<const char*>(out), out.Length()), cases[i].line) << "case " << i;
    EXPECT_EQ(warnings.Count(), cases[i].warnings) << "case " << i;
  }
}

TEST(DataNodeTree, BaseParseMakesUnknownCommands) {
  TempDir dir;
  WriteBytes(dir.File("n.dat"), "no command lines\n");
  qvStreamFile file;
  file.Open(U(dir.File("n.dat")), qvFileMode::ReadBinary());
  qvDataStreamFile stream(u'^', nullptr, &file);
  // An interior node of no kind of its own: its terminator never ends the loop.
  struct Plain : qvIntDataNode {
    qvObj* NewInstance() const override { return new Plain(); }
    void Output(qvDataStreamFile&, qvDataFileType) const override {}
  } holder;
  holder.Parse(stream);
  ASSERT_EQ(holder.Children().Count(), 1u);
  EXPECT_EQ(holder.Children()[0]->Type(), qvDataType::kUnknownCmd);
  EXPECT_EQ(S(static_cast<qvDataUnknownCmd*>(holder.Children()[0])->Word()), "");
}

}  // namespace

// A tree built by hand far deeper than any file can hold is walked and deleted on a
// bounded stack: the lookups find its innermost field, the marks and counts reach it.
TEST(DataNodeTree, DeepTreeWalksWithoutRecursion) {
  constexpr int kDepth = 300000;
  auto top = std::make_unique<qvDataSect>(U("top"));
  qvDataSect* at = top.get();
  for (int i = 0; i < kDepth; ++i) {
    auto* next = new qvDataSect(U("s"));
    at->Append(next);
    at = next;
  }
  at->Append(Field("deep", "bottom"));
  qvDataFieldNode* found = top->LookupField(U("deep"), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(S(found->FieldData()), "bottom");
  EXPECT_EQ(top->LookupType(qvDataType::kField, 1), found);
  int fields = 0;
  top->EnumFields([](qvDataFieldNode*, void* n) { return ++*static_cast<int*>(n), 1; }, &fields);
  EXPECT_EQ(fields, 1);
  int sections = 0;
  top->EnumNodes(qvDataType::kSect, [](qvDataNode*, void* n) { return ++*static_cast<int*>(n), 1; }, &sections);
  EXPECT_EQ(sections, kDepth + 1);
  found->Matched(1);
  top->Matched(0);
  EXPECT_EQ(found->Matched(), 0);
  top.reset();
}
