// The form message: subjects, its accessors, preparing from the data file and the
// circulation list, and what a send hands to the transport (the packed file's members read
// back with the packed-file reader).
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_form_support.h"

namespace {

// Checks the form message from its subject line to the packed file handed to the transport. A test
// gives the form a data file and, as needed, a template, options or a circulation list, calls
// Prepare to fill the mail message from them, then Send; FxEnv records what goes out in sent, and
// FxUnpack opens the packed file there. Members 0, 1 and 3 are the template, the data file and the
// record; a packed text and attachments follow from member 4. Prepare must run before Send unless
// the message is set up by hand.
TEST(FxMessage, Subjects) {
  struct {
    const char* subject;
    int returned, tracking;
    qvFxMessageBase::EnumPackageType kind;
    const char* msgType;
    const char* formName;
    const char* expect;
  } cases[] = {
      {"QVM:Returned:x", 0, 0, qvFxMessageBase::kPackageQvm, "", "", "QVM:x"},
      {"x", 0, 0, qvFxMessageBase::kPackageQvm, "ORDERS", "", "QVM:ORDERS:x"},
      {"qvm:ORDERS:x", 1, 0, qvFxMessageBase::kPackageQvm, "ORDERS", "", "QVM:ORDERS:Returned:ORDERS:x"},
      {"", 0, 0, qvFxMessageBase::kPackageFpk, "", "Invoice", "FPK:Form:Invoice"},
      {"", 0, 0, qvFxMessageBase::kPackageFpk, "", "", "FPK:Form:order"},
      {"Due", 0, 0, qvFxMessageBase::kPackageFpk, "", "Invoice", "FPK:Form:Due"},
      {"QVM:Track:x", 1, 1, qvFxMessageBase::kPackageNone, "", "", "Track:Returned:x"},
  };
  FxDir dir;
  FxEnv env(dir.path());
  // Old markers are stripped first, then the new line is built as package prefix, type, Returned
  // and the rest. The type is not a marker: qvm:ORDERS:x returned becomes
  // QVM:ORDERS:Returned:ORDERS:x.
  for (size_t i = 0; i < std::size(cases); ++i) {
    FxForm form(env);
    form.MsgType(FxText(cases[i].msgType));
    form.FormName(FxText(cases[i].formName));
    // With neither subject nor form name, the template's name without its extension fills in:
    // order.mdf gives FPK:Form:order.
    form.TplOriginal(qvFileId(qvString(u"order.mdf")));
    EXPECT_EQ(FxUtf8(form.Subject(FxText(cases[i].subject), cases[i].returned, cases[i].tracking, cases[i].kind)),
              cases[i].expect)
        << "case " << i;
  }
}

TEST(FxMessage, HistoriesAndKeys) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxMessageBase form(env);
  EXPECT_EQ(RaisedId([&] { form.TplHistory(0); }), 24576);
  // Setting entry 5 of an empty history grows it to 6 entries, and entry 0, never set, reads back
  // empty.
  form.TplHistory(5, qvFileId(qvString(u"t5.mdf")));
  ASSERT_EQ(form.TplHistorySize(), 6u);
  EXPECT_EQ(FxUtf8(form.TplHistory(5)), "t5.mdf");
  EXPECT_TRUE(form.TplHistory(0).IsEmpty());
  EXPECT_EQ(form.SearchKeySize(), 4u);
  // There are four keys, numbered 0 to 3, so index 4 raises for both the setter and the getter.
  EXPECT_EQ(RaisedId([&] { form.SearchKey(4, qvString(u"k")); }), 24577);
  EXPECT_EQ(RaisedId([&] { form.SearchKey(4); }), 24577);
  form.SearchKey(3, qvString(u"k4"));
  EXPECT_EQ(FxUtf8(form.SearchKey(3)), "k4");
}

TEST(FxMessage, PrepareTakesDataFileAndCirculation) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxMessageBase form(env);
  FxGiveData(form, dir, "^field to\nt@x.org\n^field subject\nS\n^field from\nme@x.org\n"
                                   "^field search_key_2\nK2\n^field track_to\nk@x.org\n^field priority\nlow\n");
  qvFxCircList circ(env);
  circ.SetAddr(qvEmTo, 0, qvString(u"circ-to@x.org"));
  circ.SetAddr(qvEmBcc, 0, qvString(u"circ-bcc@x.org"));
  form.CircList(circ);
  qvFxScanner scanner;
  // To is locked, so the data file's address stands against the list's; Bcc is free and comes from
  // the list.
  scanner.Locks().Flag(qvFxTo, 1);
  form.Prepare(&scanner);
  qvEmDoc* doc = form.Doc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(FxUtf8(doc->Recipients(qvEmTo).Names(nullptr)), "t@x.org");
  EXPECT_EQ(FxUtf8(doc->Recipients(qvEmBcc).Names(nullptr)), "circ-bcc@x.org");
  qvString subject;
  doc->GetProperty(qvEmSubject, subject);
  EXPECT_EQ(FxUtf8(subject), "S");
  EXPECT_EQ(FxUtf8(form.FromField()), "me@x.org");
  EXPECT_EQ(FxUtf8(form.SearchKey(1)), "K2");
  EXPECT_EQ(FxUtf8(form.Track().Names(nullptr)), "k@x.org");
  ASSERT_NE(form.Scanner(), nullptr);
  EXPECT_TRUE(*form.Scanner() == scanner);
  long priority = -1;
  EXPECT_EQ(doc->GetProperty(qvEmPriority, priority), 0) << "priority is read only with extended processing";
  form.ExtendedDataProcessing(1);
  // The same form can be prepared again: this time the low in the data file becomes the property.
  form.Prepare(nullptr);
  EXPECT_EQ(doc->GetProperty(qvEmPriority, priority), 1);
  EXPECT_EQ(priority, qvEmPriorityLow);
}

TEST(FxMessage, SendPacksTheForm) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string att = dir.File("att1.txt", "first attachment\n");
  const std::string data = dir.File("form.dat", "^field to\na@x.org\n^field cc\nc@x.org\n^field subject\nOrder 12\n"
                                                "^field search_key_1\nK1\n^field attachments\n" + att +
                                                    "\n^field send_index\n0007\n");
  const std::string tpl = dir.File("order.mdf", "TEMPLATE BYTES");
  qvFxMessageBase form(env);
  // Keeps the data file on disk after the send, as it is compared with the packed copy below.
  form.IgnoreQVMDataFile(1);
  form.Data(FxId(data));
  form.TplOriginal(FxId(tpl));
  form.MsgType(qvString(u"ORDERS"));
  qvFxOptions options;
  options.IncludeTemplate(1);
  form.Options(options);
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  ASSERT_EQ(form.Send(ctx), 1);
  EXPECT_EQ(form.Step(), 1u);
  ASSERT_EQ(env.sent.size(), 1u);
  const FxSent& s = env.sent[0];
  EXPECT_EQ(s.subject, "QVM:ORDERS:Order 12");
  EXPECT_EQ(s.to, "a@x.org");
  EXPECT_EQ(s.cc, "c@x.org");
  // The message class is the template's file name without folder and extension.
  EXPECT_EQ(s.messageClass, "order");
  ASSERT_EQ(s.names.size(), 2u);
  EXPECT_EQ(s.names[0].substr(s.names[0].size() - 4), ".qvm");
  EXPECT_EQ(s.names[1], "att1.txt");
  EXPECT_EQ(FxReadFile(s.files[1]), "first attachment\n");
  EXPECT_EQ(FxReadFile(s.files[0]).substr(0, 8), "QVM 300 ");
  EXPECT_EQ(ctx.NumRecipients(), 2u);

  const FxMembers m = FxUnpack(s.files[0]);
  ASSERT_EQ(m.bytes.size(), 4u);
  EXPECT_EQ(m.bytes[0], "TEMPLATE BYTES");
  EXPECT_EQ(m.names[0], tpl);
  // The send raised the index from 0007 to 0008 in the data file before packing it.
  EXPECT_NE(m.bytes[1].find("0008"), std::string::npos) << m.bytes[1];
  EXPECT_EQ(m.bytes[1], FxReadFile(data)) << "the data file travels as it was written back";
  // An empty member still takes its place, which keeps the record at index 3.
  EXPECT_EQ(m.bytes[2], "");
  const std::vector<std::string> record = FxLines(m.bytes[3]);
  ASSERT_EQ(record.size(), 7u);
  EXPECT_EQ(record[0], "Originator=clerk@example.org");
  // Date and time depend on the clock, so their lines are checked by name alone.
  EXPECT_EQ(record[1].rfind("OriginalDate=", 0), 0u);
  EXPECT_EQ(record[2].rfind("OriginalTime=", 0), 0u);
  EXPECT_EQ(record[3], "Step=1");
  EXPECT_EQ(record[4], "Sender00001=clerk@example.org");
  EXPECT_EQ(record[5], "Template00001=" + tpl);
  EXPECT_EQ(record[6], "Returned=no");
}

TEST(FxMessage, PackAttachCarriesTextAndAttachments) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxMessageBase form(env);
  FxGiveData(form, dir, "^field to\na@x.org\n");
  qvFxOptions options;
  options.PackAttach(1);
  form.Options(options);
  form.Prepare(nullptr);
  form.Doc()->SetProperty(qvEmText, qvString(u"Line one\nLine two"));
  // The length 5 is given because the text holds a zero byte; without it the string would end
  // after the a.
  const std::string att = dir.File("notes.txt", std::string("a\0b\r\n", 5));
  form.Attachments().Add(FxId(att), 0, nullptr);
  qvSecurityContext ctx;
  ASSERT_EQ(form.Send(ctx), 1);
  const FxSent& s = env.sent.at(0);
  ASSERT_EQ(s.names.size(), 1u) << "the attachments travel inside the packed file only";
  const FxMembers m = FxUnpack(s.files[0]);
  // Four fixed members, then the text and one attachment.
  ASSERT_EQ(m.bytes.size(), 6u);
  // The packed text gets a closing line end that the message did not have; loading takes it off
  // again.
  EXPECT_EQ(m.bytes[4], "Line one\nLine two\n");
  EXPECT_EQ(m.bytes[5], std::string("a\0b\r\n", 5));
  EXPECT_EQ(m.names[5], "notes.txt");

  // Loaded again, the text reads back with its line ends, the attachment with its name.
  qvFxMessageBase back(env);
  // The form is given a message before Load, so that there is one to receive the text.
  back.NewDoc();
  back.Load(FxId(s.files[0]));
  qvString text;
  back.Doc()->GetProperty(qvEmText, text);
  EXPECT_EQ(FxUtf8(text), "Line one\nLine two");
  ASSERT_EQ(back.Attachments().Size(), 1u);
  EXPECT_EQ(FxUtf8(back.Attachments()[0].OriginalFile()), "notes.txt");
  EXPECT_EQ(FxReadFile(FxPath(back.Attachments()[0].CurrentFile())), std::string("a\0b\r\n", 5));
}

TEST(FxMessage, MissingFilesRaiseBeforePacking) {
  FxDir dir;
  FxEnv env(dir.path());
  struct {
    int includeTemplate;
    const char* templateName;
    int dataSet;
    uint16_t raised;
  } cases[] = {
      {1, "", 1, 24584},
      {1, "/nonexistent/t.mdf", 1, 24585},
      {0, "", 0, 24578},
  };
  // A wanted template raises 24584 when unnamed and 24585 when its file does not exist; a form
  // without a data file raises 24578.
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvFxMessageBase form(env);
    form.IgnoreQVMDataFile(1);
    const std::string data = dir.File("d" + std::to_string(i), "^field to\na@x.org\n");
    if (cases[i].dataSet) form.Data(FxId(data));
    form.NewDoc();
    // The recipient is set by hand and Prepare is not called, so the error comes from Send itself.
    form.Doc()->Recipients(qvEmTo).Names(qvString(u"a@x.org"), nullptr);
    form.TplOriginal(FxId(cases[i].templateName));
    qvFxOptions o;
    o.IncludeTemplate(cases[i].includeTemplate);
    form.Options(o);
    qvSecurityContext ctx;
    EXPECT_EQ(RaisedId([&] { form.Send(ctx); }), cases[i].raised) << "case " << i;
    EXPECT_TRUE(env.sent.empty()) << "case " << i;
  }
}

TEST(FxMessage, RefusedSendKeepsTheStep) {
  FxDir dir;
  FxEnv env(dir.path());
  env.refuse = 1;
  qvFxMessageBase form(env);
  FxGiveData(form, dir, "^field to\na@x.org\n");
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  // A refusal is a return of 0, not a raise, and the step stays at 0, so another try is still the
  // first step.
  EXPECT_EQ(form.Send(ctx), 0);
  EXPECT_EQ(form.Step(), 0u);
}

TEST(FxMessage, DataFileDeletedUnlessIgnored) {
  FxDir dir;
  FxEnv env(dir.path());
  for (int ignore : {0, 1}) {
    // The file is written anew in each round, since the first round deletes it.
    const std::string data = dir.File("d.dat", "^field to\na@x.org\n");
    {
      qvFxMessageBase form(env);
      form.IgnoreQVMDataFile(ignore);
      form.Data(FxId(data));
      form.Prepare(nullptr);
      qvSecurityContext ctx;
      ASSERT_EQ(form.Send(ctx), 1);
    }
    // Looked at after the block, when the form is gone: the file is deleted by then, unless ignore
    // is 1.
    EXPECT_EQ(std::filesystem::exists(data), ignore == 1) << "ignore " << ignore;
  }
}

}  // namespace

namespace {

// A form package is a derived class's matter: the message goes out with prefix B and no
// packed file, and the hook is called with the message.
class FpkForm : public qvFxMessageBase {
 public:
  using qvFxMessageBase::qvFxMessageBase;
  // Keeps the pointer for comparison alone and takes no reference.
  void CreateFpkFile(qvEmDoc* doc) override { hooked = doc; }
  qvEmDoc* hooked = nullptr;
};

TEST(FxMessage, SendAsFormPackage) {
  FxDir dir;
  FxEnv env(dir.path());
  FpkForm form(env);
  FxGiveData(form, dir, "^field to\na@x.org\n");
  form.FormName(qvString(u"Invoice"));
  qvFxOptions o;
  o.SendAsFpk(1);
  form.Options(o);
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  ASSERT_EQ(form.Send(ctx), 1);
  // A derived class can add its package to the message it is given, so the hook must get the
  // form's own message.
  EXPECT_EQ(form.hooked, form.Doc());
  ASSERT_EQ(env.sent.size(), 1u);
  EXPECT_EQ(env.sent[0].subject, "FPK:Form:Invoice");
  EXPECT_TRUE(env.sent[0].names.empty());
  // A transport without custom properties exchanges nothing.
  EXPECT_EQ(form.Exchange(form.Doc(), form.Data(), qvFxMessageBase::kFieldsToProperties), 0);
}

}  // namespace
