// Command nodes and the data set: the job card's code pages, forms and form sets, symbol
// sets, comments, unknown commands, draft marks, the job card text and the head of the file.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"

namespace {

TEST(DataCommands, JobCardCodePages) {
  struct Case {
    const char* card;
    int found;
    const char* name;
    int error;
  } cases[] = {
      {"X -ass0", 1, "Roman8", 0},    {"X -ass5 Y", 1, "ACP_1252", 0}, {"-ass5", 0, "", 0},
      {"X -ass", 1, "Roman8", 0},     {"X -ass37", 1, "ACP_950", 0},  {"X -ASS2", 1, "OEMCP_850", 0},
      {"X -ass10", 1, "ACP_932", 0},  {"X -ass36", 1, "ACP_936", 0},  {"X -ass108", 1, "UTF-8", 0},
      {"X -ass3", 0, "", qvDataMsg::kUnknownCodePage},
      {"X -ass99999999999", 0, "", qvDataMsg::kUnknownCodePage},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvDataJobCardNode card(U(cases[i].card));
    qvString name;
    int found = -1;
    const std::vector<int> raised = RaisedIds([&] { found = card.CodePage(name); });
    if (cases[i].error) {
      EXPECT_EQ(raised, std::vector<int>{cases[i].error}) << "case " << i;
      continue;
    }
    EXPECT_EQ(found, cases[i].found) << "case " << i;
    EXPECT_EQ(S(name), cases[i].name) << "case " << i;
  }
  // Roman-8 is a code page of the utility library's converter.
  EXPECT_EQ(S(qvDataSymbolSet(U("Roman8")).CodePage()), "ROMAN8");
  EXPECT_EQ(RaisedIds([] { qvDataSymbolSet(U("NoSuchPage")); }), std::vector<int>{qvDataMsg::kUnknownCodePage});
}

TEST(DataCommands, WrittenBack) {
  struct Case {
    const char* data;
    qvDataFileType type;
    const char* written;
  } cases[] = {
      {"^form c:\\forms\\inv.mdf\n^field a\n1\n", kDataFileExplicit,
       "^form /opt/vorlane/forms/inv\n^transaction\n^section 1\n^field a\n1\n^endsection\n"},
      {"^symbolset UTF-8\n^field a\n1\n", kDataFileImplicit, "^symbolset UTF8\n^field a\n1\n"},
      {"^mystery  one two\nline 1\nline 2\n^field a\n1\n", kDataFileImplicit,
       "^mystery one two\nline 1\nline 2\n^field a\n1\n"},
      {"^reformat\n^fax +49 30\n^comment c1\n^field a\n1\n", kDataFileImplicit,
       "^fax +49 30\n^reformat default\n^comment c1\n^field a\n1\n"},
      {"^reformat wide\n^field a\n1\n", kDataFileExplicit,
       "^transaction\n^section 1\n^field a\n1\n^endsection\n"},
      {"^symbolset ACP_1252\n^symbolset UTF-8\n^field a\n1\n", kDataFileImplicit, "^symbolset UTF8\n^field a\n1\n"},
      {"^draft 2, 5;x 0 -1\n^field a\n1\n", kDataFileExplicit,
       "^Draft 2 5\n^transaction\n^section 1\n^field a\n1\n^endsection\n"},
      {"^job abc\n^field a\n1\n^field QV_JOB_CARD\nxyz\n", kDataFileGroups,
       "^job abc xyz\n^field a\n1\n^field QV_JOB_CARD\nxyz\n"},
      {"~job abc\n~field QV_USER_CARD\n^job user card\n", kDataFileGroups, "^job user card\n"},
      // A line of the prefix alone ends the parse.
      {"^field a\n1\n^\n^field b\n2\n", kDataFileImplicit, "^field a\n1\n"},
      {"^field a\n1\n^eject\n^  \t\n^field b\n2\n", kDataFileImplicit, "^field a\n1\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Rewritten(cases[i].data, cases[i].type), cases[i].written) << "case " << i;
}

// A comment whose first line is empty or blank keeps every line through saves: such a
// text starts on the line below the command, since a blank rest of the command line is
// read as nothing.
TEST(DataCommands, CommentsKeepTheirLinesThroughSaves) {
  struct Case {
    const char* data;
    const char* written;
  } cases[] = {
      {"^comment\n\n\nfirst\n^field a\n1\n", "^comment \n\n\nfirst\n^field a\n1\n"},
      {"^comment\n   \n^field a\n1\n", "^comment \n   \n^field a\n1\n"},
      {"^comment c1\n\nc3\n^field a\n1\n", "^comment c1\n\nc3\n^field a\n1\n"},
      // A comment after a field is the field's.
      {"^field a\n1\n^field b\n^comment\n\nx\n", "^field a\n1\n^field b\n^comment \n\nx\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string once = Rewritten(cases[i].data, kDataFileImplicit);
    EXPECT_EQ(once, cases[i].written) << "case " << i;
    EXPECT_EQ(Rewritten(once, kDataFileImplicit), once) << "case " << i;
  }
}

TEST(DataCommands, FormAndFormSetChangeLaterForms) {
  // After "formset" each "form" starts a section. The second form ends the record, which
  // already holds a section, so its section is a child of the data set.
  qvString sets = U("^formset Orders\n^form A\n^field a\n1\n^form B\n^field b\n2\n");
  qvDataFile inSet(sets, 0, nullptr);
  qvDataTrans* record = inSet.DataSet()->FindTransaction(0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->NumberOfSections(), 1u);
  EXPECT_TRUE(record->SectionAt(0)->FormSection());
  EXPECT_EQ(S(record->SectionAt(0)->Name()), "A");
  EXPECT_EQ(S(inSet.LookupDataForm()->OriginalName()), "Orders");
  EXPECT_EQ(Rewritten(S(sets), kDataFileImplicit),
            "^formset Orders.FST\n^form A\n^field a\n1\n^form B\n^field b\n2\n");

  qvString forms = U("^form A\n^field a\n1\n^form B\n^field b\n2\n");
  qvDataFile plain(forms, 0, nullptr);
  ASSERT_EQ(plain.DataSet()->NumberOfTransactions(), 2);
  EXPECT_EQ(S(plain.DataSet()->FindTransaction(1)->FormName()), "B");
  EXPECT_TRUE(plain.DataSet()->MultipleForms());
}

TEST(DataCommands, MarkupTokensOfCommentsAndPages) {
  qvPtrArray<qvHTMLToken*> tokens;
  qvDataComment(U("a---b")).AddTokens(tokens);
  qvDataPage(U("2")).AddTokens(tokens);
  ASSERT_EQ(tokens.Count(), 2u);
  EXPECT_EQ(S(tokens[0]->GetText()), "<!--a-b-->");
  EXPECT_EQ(S(tokens[1]->GetText()), "<?vorlane ^Dat ^page 2?>");
  for (uint32_t i = 0; i < tokens.Count(); ++i) delete tokens[i];
}

TEST(DataSet, DraftMarksFollowRecords) {
  qvString text = U("^draft 1 2\n^field a\n1\n^eject\n^field b\n2\n^eject\n^field c\n3\n");
  qvDataFile file(text, 0, nullptr);
  qvDataSet* set = file.DataSet();
  EXPECT_EQ(set->Draft(), 1);
  set->InsertBefore(0, new qvDataTrans());
  EXPECT_EQ(set->DraftMarks(), (std::vector<int32_t>{1, 2}));
  qvDataTrans* second = set->FindTransaction(1);
  set->Remove(second);
  delete second;
  EXPECT_EQ(set->DraftMarks(), (std::vector<int32_t>{1}));
  set->AddAfter(0, new qvDataTrans());
  EXPECT_EQ(set->DraftMarks(), (std::vector<int32_t>{2}));
  EXPECT_TRUE(set->Draft(3));
  EXPECT_EQ(set->NumberOfTransactions(), 4);
  set->Draft(3, 0);
  EXPECT_EQ(set->Draft(), 0);
}

TEST(DataSet, CardDataAndSymbolSets) {
  qvString text = U("^job abc\n^field QV_JOB_CARD\nABC\n");
  qvDataFile file(text, 0, nullptr);
  EXPECT_EQ(S(file.DataSet()->CardData()), "abc");
  file.DataSet()->CardData(U("new"));
  EXPECT_EQ(S(file.DataSet()->CardData()), "new ABC");
  qvString two = U("^symbolset ACP_1252\n^field a\n1\n^symbolset ACP_932\n");
  qvDataFile sets(two, 0, nullptr);
  EXPECT_EQ(sets.DataSet()->Children()[0]->Type(), qvDataType::kSymbolSet);
  EXPECT_EQ(S(sets.LookupDataSymbolSet()->CodePage()), "ACP_1252");
}

}  // namespace
