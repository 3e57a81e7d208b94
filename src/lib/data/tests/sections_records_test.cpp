// Pages, groups, sections and records: where they end in the data, how they are named,
// and the lines they are written back as in each file type.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/data/tests/data_test_support.h"

namespace {

struct RewriteCase {
  const char* data;
  qvDataFileType type;
  const char* written;  // the data name no symbol set, and none is written
};

void CheckRewrites(const RewriteCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(Rewritten(cases[i].data, cases[i].type), cases[i].written) << "case " << i;
}

TEST(DataSections, PagesAndGroupsWrittenBack) {
  const RewriteCase cases[] = {
      // Loose fields make page 1 of an implicit record; unnamed pages are numbered from 2.
      {"^field a\n1\n^page\n^field b\n2\n^page\n^field c\n3\n", kDataFileImplicit,
       "^field a\n1\n^page 2\n^field b\n2\n^page 3\n^field c\n3\n"},
      {"^field a\n1\n^page\n^field b\n2\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\n1\n^endsection\n^section 2\n^field b\n2\n^endsection\n"},
      // "page 1" adds no node in a record without pages, and ends one that has them.
      {"^transaction\n^page 1\n^field a\n1\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\n1\n^endsection\n"},
      {"^field a\n1\n^page 1\n^field b\n2\n", kDataFileImplicit, "^field a\n1\n^eject\n^field b\n2\n"},
      {"^field a\n1\n^page 1\n^field b\n2\n", kDataFileGroups,
       "^field a\n1\n^page 1\n^field b\n2\n"},
      {"^field a\n1\n^page 3\n^field b\n2\n", kDataFileImplicit, "^field a\n1\n^page 3\n^field b\n2\n"},
      // Group names: "G_" (any case) is taken off and written back; without it, not.
      {"^group G_Totals\n^field t\n9\n^group Sub\n^field u\n1\n^group g_x\n", kDataFileGroups,
       "^group G_Totals\n^field t\n9\n^group Sub\n^field u\n1\n^group G_x\n"},
      // The first page of a record that holds nothing is written; "eject" ends a record.
      {"^page first\n^eject\n^field a\n1\n", kDataFileImplicit, "^page first\n^eject\n^field a\n1\n"},
      // "transaction" ends the page before it as well as the record.
      {"^transaction x\n^field a\n1\n^transaction\n^field b\n2\n", kDataFileImplicit,
       "^field a\n1\n^eject\n^field b\n2\n"},
  };
  CheckRewrites(cases, std::size(cases));
}

TEST(DataSections, FileTypeFollowsTheCommands) {
  struct Case {
    const char* data;
    qvDataFileType type;
  } cases[] = {
      {"^field a\n1\n", kDataFileImplicit},
      {"^page 2\n^group G_x\n^page 3\n", kDataFileGroups},
      {"^transaction\n^section 1\n^endsection\n", kDataFileExplicit},
      {"^transaction\n^group x\n", kDataFileGroups},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString text = U(cases[i].data);
    qvDataFile file(text, 0, nullptr);
    EXPECT_EQ(file.DataSet()->FileType(), cases[i].type) << "case " << i;
  }
}

TEST(DataSections, FormSetsAndLookups) {
  qvString text = U("^formset Orders\n^form A\n^field a\n1\n^page\n^field b\n2\n^page\n^field c\n3\n");
  qvDataFile file(text, 0, nullptr);
  qvDataSet* set = file.DataSet();
  EXPECT_TRUE(set->RefExternalTemplate());
  qvDataTrans* record = set->FindTransaction(0);
  ASSERT_NE(record, nullptr);
  qvDataSect* form = record->SectionAt(0);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->FormSection());
  EXPECT_EQ(S(form->Name()), "A");
  ASSERT_EQ(form->NumberOfSubSections(), 3u);
  EXPECT_EQ(S(form->SectionAt(2)->Name()), "3");
  EXPECT_EQ(form->FindSection(U("2"), 7), form->SectionAt(1));
  EXPECT_EQ(form->LookupSubSection(U("3"), 1, 0), form->SectionAt(2));
  EXPECT_EQ(record->LookupSection(U("3"), 1), form->SectionAt(2));
  EXPECT_EQ(record->FindSection(U("a.fst"), 0), form);
  qvDataFieldNode* c = form->SectionAt(2)->FieldAt(0);
  EXPECT_EQ(S(c->FieldData()), "3");
  EXPECT_EQ(form->SectionAt(1)->FieldIndex(c), -1);
  EXPECT_EQ(form->SectionAt(1)->FieldOccurrence(c), 0u);

  // Written back as the form set, the form and its pages.
  qvString out;
  file.DataFileAsString(out, kDataFileImplicit);
  EXPECT_EQ(S(out), "^formset Orders.FST\n^form A\n^field a\n1\n^page 2\n^field b\n2\n"
                    "^page 3\n^field c\n3\n");
}

TEST(DataSections, WriteFlagUnnamedSectionsAndDuplicates) {
  qvString text = U("^transaction\n^section s\n^field a\n1\n^endsection\n^section s\n^endsection\n");
  qvDataFile file(text, 0, nullptr);
  qvDataTrans* record = file.DataSet()->FindTransaction(0);
  qvDataSect* first = record->SectionAt(0);
  EXPECT_EQ(record->FindSection(U("s"), 7), nullptr);
  EXPECT_EQ(record->FindSection(U("S"), 1), record->SectionAt(1));
  EXPECT_EQ(record->SectionOccurrence(record->SectionAt(1)), 2u);
  first->WriteOut(0);
  auto* unnamed = new qvDataSect();
  record->Append(unnamed);
  qvString out;
  file.DataFileAsString(out, kDataFileExplicit);
  EXPECT_EQ(S(out), "^transaction\n^section s\n^endsection\n^section\n^endsection\n");
  // A copy is deep: its fields are its own.
  first->WriteOut(1);
  qvDataSect copy(*first);
  ASSERT_EQ(copy.NumberOfFields(), 1u);
  EXPECT_NE(copy.FieldAt(0), first->FieldAt(0));
  EXPECT_EQ(S(copy.FieldAt(0)->FieldData()), "1");
}

TEST(DataRecords, GlobalsSeparatorsAndForms) {
  const RewriteCase cases[] = {
      // A global read inside a page joins the record's leading globals.
      {"^field a\n1\n^global G\ng\n", kDataFileExplicit,
       "^transaction\n^global G\ng\n^section 1\n^field a\n1\n^endsection\n"},
      // A "form" with its name starts a record of that form once a record has a page.
      {"^form inv\n^field a\n1\n^form other\n^field b\n2\n", kDataFileImplicit,
       "^form inv\n^field a\n1\n^form other\n^field b\n2\n"},
      {"^field a\n1\n^eject\n^field b\n2\n^eject\n^field c\n3\n", kDataFileGroups,
       "^field a\n1\n^page 1\n^field b\n2\n^page 1\n^field c\n3\n"},
  };
  CheckRewrites(cases, std::size(cases));
}

TEST(DataRecords, GlobalsAfterTheFirstFormPage) {
  qvString text = U("^transaction\n^global A\na\n^global B\nb\n^section P1\n^endsection\n^section P2\n^endsection\n"
                    "^transaction\n^global C\nc\n");
  qvDataFile file(text, 0, nullptr);
  file.DataSet()->RefExternalTemplate(1);
  qvString out;
  file.DataFileAsString(out, kDataFileImplicit);
  // The second record has no page: its global is written at its end, not dropped.
  EXPECT_EQ(S(out), "^page P1\n^global A\na\n^global B\nb\n^page P2\n^eject\n^global C\nc\n");
  file.DataFileAsString(out, kDataFileExplicit);
  EXPECT_EQ(S(out), "^transaction\n^global A\na\n^global B\nb\n^section P1\n^endsection\n"
                    "^section P2\n^endsection\n^transaction\n^global C\nc\n");
}

TEST(DataRecords, NumbersFirstInSetAndGlobals) {
  qvString text = U("^field a\n1\n^eject\n^field b\n2\n^eject\n^field c\n3\n");
  qvDataFile file(text, 0, nullptr);
  qvDataSet* set = file.DataSet();
  ASSERT_EQ(set->NumberOfTransactions(), 3);
  EXPECT_EQ(set->FindTransaction(2)->Number(), 3);
  qvDataTrans loose;
  EXPECT_EQ(loose.Number(), -1);
  set->FindTransaction(1)->FirstInSet(1);
  qvString out;
  file.DataFileAsString(out, kDataFileImplicit);
  EXPECT_EQ(S(out), "^field a\n1\n^field b\n2\n^eject\n^field c\n3\n");
  EXPECT_FALSE(set->FindTransaction(1)->FirstInSet());

  qvDataTrans* record = set->FindTransaction(0);
  auto* g1 = new qvDataGlobal(U("g1"));
  record->Append(g1);
  EXPECT_EQ(record->Children()[0], g1);
  auto* g2 = new qvDataGlobal(U("g2"));
  record->Append(g2);
  EXPECT_EQ(record->Children()[1], g2);
  EXPECT_EQ(record->NumberOfGlobals(), 2u);
  EXPECT_EQ(record->LookupGlobal(U("G2"), 1), g2);
  EXPECT_EQ(record->GlobalAt(2), nullptr);
  EXPECT_EQ(RaisedIds([&] { qvDataTrans().OutputStartOfCommand(file.DataStream(), kDataFileImplicit); }),
            std::vector<int>{qvDataMsg::kNotInDataSet});
  EXPECT_EQ(RaisedIds([&] { record->OutputStartOfCommand(file.DataStream(), kDataFileXML); }),
            std::vector<int>{qvDataMsg::kBadFileType});
}

TEST(DataRecords, OneSubformFoldsThePages) {
  qvDataFile::UseOriginalNames(1);
  qvString text = U("^form C:\\forms\\9-Order Form.mdf\n^field a\n1\n^page 2\n^field 2\n\n^field b\n2\n^global g\nx\n");
  qvDataFile file(text, 0, nullptr);
  qvDataSet* set = file.DataSet();
  set->OneSubform();
  qvDataTrans* record = set->FindTransaction(0);
  ASSERT_EQ(record->NumberOfSections(), 1u);
  qvDataSect* folded = record->SectionAt(0);
  EXPECT_EQ(S(folded->Name()), "OrderForm");
  std::string kids;
  for (uint32_t i = 0; i < folded->Children().Count(); ++i) {
    qvDataNode* n = folded->Children()[i];
    kids += (n->Type() == qvDataType::kPage ? "page " : "field ") + S(n->Name()) + ";";
  }
  EXPECT_EQ(kids, "page 1;field a;page 2;field b;");
  EXPECT_EQ(record->Children()[0], folded);
  EXPECT_TRUE(record->Children()[1]->IsGlobal());
  qvDataFile::UseOriginalNames(0);
}

}  // namespace
