// The mail fields of a form's data file and what sending writes back into it.
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_test_support.h"

namespace {

// Checks how a form's data file is read and how it is written back. The tables of cases write
// small files, load them and compare the mail fields, or change them with UpdateForSend, close
// them and read them again with a second object. The int passed to LoadData turns extended
// processing on, without which priority and save_send are left alone.
struct FieldCase {
  const char* data;
  int extended;
  uint16_t raised;
  const char* to;
  const char* subject;
  int priority;
  int saveSendPresent;
};

TEST(FxDataFile, MailFieldsAndConflicts) {
  const FieldCase cases[] = {
      {"^field To\na@example.org\n^field qv_to\na@example.org\n", 0, 0, "a@example.org", "", 1, 0},
      {"^field To\na@example.org\n^field qv_to\nb@example.org\n", 0, 24689, "a@example.org", "", 1, 0},
      {"^field SUBJECT\n  Order 12  \n", 0, 0, "", "Order 12", 1, 0},
      {"^field subject\nOne\n^field subject\nONE\n", 0, 0, "", "One", 1, 0},
      {"^field priority\nurgent\n", 1, 0, "", "", 1, 0},
      {"^field priority\nhigh\n", 0, 0, "", "", 1, 0},
      {"^field priority\nHigh\n", 1, 0, "", "", 0, 0},
      {"^field priority\nhigh\n^field priority\nlow\n", 1, 24702, "", "", 0, 0},
      {"^field save_send\ny\n^field save_send\nNO\n", 1, 24703, "", "", 1, 1},
      {"^field save_send\ny\n^field save_send\nYES\n", 1, 0, "", "", 1, 1},
      {"^field save_send\nyes\n", 0, 0, "", "", 1, 0},
  };
  FxDir dir;
  // A repeated field is a conflict when the values differ in more than case: One and ONE pass,
  // high and low raise 24702. save_send compares by meaning, so y and YES agree.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FieldCase& c = cases[i];
    qvFxDataFile file(FxId(dir.File("case" + std::to_string(i) + ".dat", c.data)));
    // The fields are checked after a raise too: the first value stays, such as priority 0 for high
    // followed by low, and 1 stands when none was taken.
    EXPECT_EQ(RaisedId([&] { file.LoadData(c.extended, nullptr); }), c.raised) << "case " << i;
    EXPECT_EQ(FxUtf8(file.To()), c.to) << "case " << i;
    EXPECT_EQ(FxUtf8(file.Subject()), c.subject) << "case " << i;
    EXPECT_EQ(file.Priority(), c.priority) << "case " << i;
    EXPECT_EQ(file.LogSendPresent(), c.saveSendPresent) << "case " << i;
  }
}

TEST(FxDataFile, EveryMailFieldTaken) {
  FxDir dir;
  qvFxDataFile file(FxId(dir.File("all.dat",
                                  "^form order.mdf\n^field to\nt@x.org\n^field cc\nc@x.org\n^field bcc\nb@x.org\n"
                                  "^field from\nf@x.org\n^field attachments\n/tmp/a;/tmp/b\n^field track_to\nk@x.org\n"
                                  "^field search_key_1\nk1\n^field search_key_4\nk4\n^field mail_form\nmf\n"
                                  "^field send_index\n0007\n^field text_message\nHello\n^field other\nx\n")));
  file.LoadData(1, nullptr);
  EXPECT_EQ(FxUtf8(file.Cc()), "c@x.org");
  EXPECT_EQ(FxUtf8(file.Bcc()), "b@x.org");
  EXPECT_EQ(FxUtf8(file.From()), "f@x.org");
  EXPECT_EQ(FxUtf8(file.Attach()), "/tmp/a;/tmp/b");
  EXPECT_EQ(FxUtf8(file.Track()), "k@x.org");
  EXPECT_EQ(FxUtf8(file.SearchKey1()), "k1");
  EXPECT_EQ(FxUtf8(file.SearchKey4()), "k4");
  EXPECT_EQ(FxUtf8(file.MailForm()), "mf");
  // 0007 is read as the number 7; its width matters again when the index is written back.
  EXPECT_EQ(file.SendIndex(), 7);
  EXPECT_EQ(FxUtf8(file.TextMessage()), "Hello");
  EXPECT_EQ(FxUtf8(file.CurrentTemplate()), "order.mdf");
  EXPECT_EQ(QvFxFieldCodeOf(qvString(u"other")), qvFxNoField);
}

struct UpdateCase {
  const char* data;
  const char* mailForm;
  // -1 leaves send_index as it is, even a text such as abc, and adds none.
  long index;
  const char* expectIndex;  // the send_index value after the save, "" when none
  const char* expectForm;
};

TEST(FxDataFile, UpdateForSendWrittenBack) {
  const UpdateCase cases[] = {
      {"^field send_index\n0007\n", "", 8, "0008", ""},
      {"^field send_index\n5\n", "", 12, "12", ""},
      {"^field x\n1\n", "inv", -1, "", "inv"},
      {"^form old\n^field send_index\nabc\n", "new", -1, "abc", "new"},
  };
  FxDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const UpdateCase& c = cases[i];
    const std::string path = dir.File("u" + std::to_string(i) + ".dat", c.data);
    {
      qvFxDataFile file(FxId(path));
      file.LoadData(0, nullptr);
      // The new index is padded to the old width: 8 over 0007 gives 0008, while 12 over 5 grows to
      // 12. A form name replaces the old one or is added.
      file.UpdateForSend(FxText(c.mailForm), c.index);
      qvSecurityContext ctx;
      file.Close(ctx, 1);
    }
    // A second object reads the values from disk, after the first has closed and gone.
    qvFxDataFile back(FxId(path));
    back.LoadData(0, nullptr);
    EXPECT_EQ(FxUtf8(back.FieldData(qvString(u"send_index"))), c.expectIndex) << "case " << i;
    EXPECT_EQ(FxUtf8(back.CurrentTemplate()), c.expectForm) << "case " << i;
  }
}

TEST(FxDataFile, UnchangedFileNotWritten) {
  FxDir dir;
  // The two blanks would betray a rewrite in single spacing, so the bytes must come back exactly.
  const std::string path = dir.File("same.dat", "^field  x\n1\n");
  {
    qvFxDataFile file(FxId(path));
    file.LoadData(0, nullptr);
    qvSecurityContext ctx;
    file.Close(ctx, 1);
  }
  EXPECT_EQ(FxReadFile(path), "^field  x\n1\n");
}

}  // namespace
