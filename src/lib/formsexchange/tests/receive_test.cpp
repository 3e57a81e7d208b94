// Receiving a form (from its packed file or the message that carries it), the routing
// record it brings, returning it to an earlier sender, and tracking.
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_form_support.h"
#include "lib/platform/tests/command_output.h"

namespace {

// A form with a template, two plain attachments beside the packed file, a message type.
struct SentForm {
  // Paths of the data file, the template and the plain attachment, kept so that tests can compare
  // with what was sent.
  std::string data, tpl, att;
  FxSent sent;
};

// Sends one form with template, attachment and search key. The head goes before the first field of
// the data, for instance a ^symbolset line. The extra text follows the attachment list, so it
// should begin with a command of its own, or it would be read as more of that list.
SentForm SendOne(const FxDir& dir, FxEnv& env, const std::string& extra = "", const std::string& head = "") {
  SentForm f;
  f.att = dir.File("att1.txt", "first attachment\n");
  f.data = dir.File("form.dat", head + "^field to\na@x.org\n^field cc\nc@x.org\n^field subject\nOrder 12\n"
                                "^field search_key_1\nK1\n^field attachments\n" + f.att + "\n" + extra);
  f.tpl = dir.File("order.mdf", "TEMPLATE BYTES");
  qvFxMessageBase form(env);
  form.IgnoreQVMDataFile(1);
  form.Data(FxId(f.data));
  form.TplOriginal(FxId(f.tpl));
  form.MsgType(qvString(u"ORDERS"));
  qvFxOptions o;
  o.IncludeTemplate(1);
  form.Options(o);
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  EXPECT_EQ(form.Send(ctx), 1);
  // Takes the first message recorded, so the environment must be fresh. With tracking requested,
  // the report follows as a second message.
  f.sent = env.sent.at(0);
  return f;
}

TEST(FxReceive, LoadFindsTheInboxMessageAndReturnGoesBack) {
  FxDir dir;
  FxEnv env(dir.path());
  const SentForm f = SendOne(dir, env);
  // A decoy that arrives first: its attachment has the .qvm extension but other contents, so Load
  // has to compare contents to find the right message.
  env.Receive("QVM:Unrelated", {{"other.qvm", f.att}});
  FxDoc* doc = env.Receive(f.sent.subject, {{"form.qvm", f.sent.files[0]}, {"att1.txt", f.sent.files[1]}});
  qvFxMessageBase form(env);
  form.Load(FxId(f.sent.files[0]));
  ASSERT_EQ(form.Doc(), doc);
  // Loading a form marks its message as read.
  EXPECT_EQ(doc->read, 1);
  EXPECT_EQ(form.LoadedFromDoc(), 1);
  EXPECT_EQ(FxReadFile(FxPath(form.Data())), FxReadFile(f.data));
  EXPECT_EQ(FxReadFile(FxPath(form.TplCurrent())), "TEMPLATE BYTES");
  EXPECT_EQ(FxPath(form.TplOriginal()), f.tpl);
  // One send so far means step 1, with one entry each in the sender and template histories.
  EXPECT_EQ(form.Step(), 1u);
  EXPECT_EQ(FxUtf8(form.SendHistory().Names(nullptr)), "clerk@example.org");
  ASSERT_EQ(form.TplHistorySize(), 1u);
  EXPECT_EQ(FxPath(form.TplHistory(0)), f.tpl);
  EXPECT_EQ(FxUtf8(form.Originator().Name()), "clerk@example.org");
  EXPECT_TRUE(form.Options().SendAll());
  EXPECT_TRUE(form.Options().IncludeTemplate());
  // Only the plain attachment counts; the packed file that carried the form is not listed.
  ASSERT_EQ(form.Attachments().Size(), 1u);
  EXPECT_EQ(FxUtf8(form.Attachments()[0].OriginalFile()), "att1.txt");
  EXPECT_EQ(FxReadFile(FxPath(form.Attachments()[0].CurrentFile())), "first attachment\n");

  form.Return(1);
  ASSERT_EQ(env.sent.size(), 2u);
  const FxSent& back = env.sent[1];
  EXPECT_EQ(back.to, "clerk@example.org");
  EXPECT_EQ(back.cc, "");
  EXPECT_EQ(back.subject, "QVM:Returned:ORDERS:Order 12");
  // Member 3 of a packed file is the routing record. Member 0 is the template and member 1 the
  // data.
  const std::vector<std::string> record = FxLines(FxUnpack(back.files.at(0)).bytes.at(3));
  // Returning from step 1 to its only sender takes the form back to step 0, so the record has no
  // room left for step, sender or template lines: four lines remain, with Returned=yes as the
  // last.
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[0], "Originator=clerk@example.org");
  EXPECT_EQ(record[3], "Returned=yes");
  EXPECT_EQ(form.Step(), 0u);
}

// A received form sent on reaches the next step of its circulation list with its
// template, with or without Prepare first and with its data edited in between; each step
// records its own sender, not the data file's from field.
TEST(FxReceive, ReceivedFormIsSentOnToTheNextStep) {
  for (int prepare : {1, 0}) {
    FxDir dir;
    FxEnv env(dir.path());
    env.user = "s1@x.org";
    const std::string data =
        dir.File("form.dat", "^field from\nboss@x.org\n^field subject\nOrder 7\n^field item\nCaf\x82 bolt\n");
    const std::string tpl = dir.File("order.mdf", "TEMPLATE BYTES");
    {
      qvFxMessageBase form(env);
      form.IgnoreQVMDataFile(1);
      form.Data(FxId(data));
      form.TplOriginal(FxId(tpl));
      qvFxCircList circ(env);
      // The list counts its steps from 0: the first send goes to entry 0 and the next sender's to
      // entry 1.
      circ.SetAddr(qvEmTo, 0, qvString(u"s2@x.org"));
      circ.SetAddr(qvEmTo, 1, qvString(u"s3@x.org"));
      form.CircList(circ);
      qvFxOptions o;
      o.IncludeTemplate(1);
      form.Options(o);
      form.Prepare(nullptr);
      qvSecurityContext ctx;
      ASSERT_EQ(form.Send(ctx), 1);
    }
    ASSERT_EQ(env.sent.size(), 1u);
    EXPECT_EQ(env.sent[0].to, "s2@x.org");
    // A data file the send does not change goes as the sender wrote it, byte for byte.
    EXPECT_EQ(FxUnpack(env.sent[0].files.at(0)).bytes.at(1), FxReadFile(data));
    // The second step: its inbox holds the message; the form is loaded, edited, sent on.
    env.user = "s2";
    env.sender = "s2@x.org";
    env.Receive(env.sent[0].subject, {{"form.qvm", env.sent[0].files.at(0)}});
    qvFxMessageBase form(env);
    form.Load(FxId(env.sent[0].files.at(0)));
    ASSERT_NE(form.Doc(), nullptr);
    // Edits the unpacked data file in place, behind the form's back. Send must read the file
    // again, with or without a Prepare in between.
    FxWriteFile(FxPath(form.Data()), FxReadFile(FxPath(form.Data())) + "^field checked\nyes\n");
    if (prepare) form.Prepare(nullptr);
    qvSecurityContext ctx;
    ASSERT_EQ(form.Send(ctx), 1) << "prepare " << prepare;
    ASSERT_EQ(env.sent.size(), 2u) << "prepare " << prepare;
    const FxSent& on = env.sent[1];
    EXPECT_EQ(on.to, "s3@x.org") << "prepare " << prepare;
    EXPECT_EQ(on.subject, "QVM:Order 7") << "prepare " << prepare;
    const FxMembers m = FxUnpack(on.files.at(0));
    EXPECT_EQ(m.bytes.at(0), "TEMPLATE BYTES") << "prepare " << prepare;
    // The template keeps the stored name of the first sender's file, although this step sent it
    // from an unpacked copy.
    EXPECT_EQ(m.names.at(0), tpl) << "prepare " << prepare;
    EXPECT_EQ(m.bytes.at(1), FxReadFile(data) + "^field checked\nyes\n") << "prepare " << prepare;
    const std::vector<std::string> record = FxLines(m.bytes.at(3));
    // The first three lines hold the originator, date and time. The next five are the step and the
    // two pairs of sender and template.
    const std::vector<std::string> steps(record.begin() + 3, record.begin() + 8);
    const std::vector<std::string> expect = {"Step=2", "Sender00001=s1@x.org", "Template00001=" + tpl,
                                             "Sender00002=s2@x.org", "Template00002=" + tpl};
    EXPECT_EQ(steps, expect) << "prepare " << prepare;
    // The originator comes from the data file's from field, while the Sender lines above name who
    // really sent each step.
    EXPECT_EQ(record[0], "Originator=boss@x.org") << "prepare " << prepare;
  }
}

// A sender recorded as a bare login is returned to at the returning sender's domain.
TEST(FxReceive, ReturnToABareNameGoesToItsDomain) {
  FxDir dir;
  FxEnv env(dir.path());
  env.user = "t2";
  env.sender = "t2@mail.x.org";
  const std::string packed =
      FxPack(dir, "in.qvm",
             {"", dir.File("d.dat", "^field x\n1\n"), "",
              dir.File("r.rcv", "Originator=t1\nStep=1\nSender00001=t1\nTemplate00001=t1.mdf\nReturned=no\n")},
             {});
  qvFxMessageBase form(env);
  // The inbox is empty in this test, so the form is given a message of its own before loading.
  form.NewDoc();
  form.Load(FxId(packed));
  form.Return(1);
  ASSERT_EQ(env.sent.size(), 1u);
  EXPECT_EQ(env.sent[0].to, "t1@mail.x.org");
}

// A record after three sends. Senders and templates are numbered from 1, while the To line uses
// the circulation list's count from 0, so To00003 is the recipient of the third send's successor
// in the list, its fourth entry.
std::string RecordOfStep3(const FxDir& dir, const std::string& extra = "") {
  return dir.File("rec.rcv", "Originator=s1@x.org\nOriginalDate=45000\nOriginalTime=3601\nStep=3\n"
                             "Sender00001=s1@x.org\nTemplate00001=t1.mdf\nSender00002=s2@x.org\nTemplate00002=t2.mdf\n"
                             "Sender00003=s3@x.org\nTemplate00003=t3.mdf\nReturned=no\nTo00003=next@x.org\n" + extra);
}

// The fourth member of the list, who got the form from the third, returns it one step:
// it goes to the third in a message of the fourth's own (its From and envelope), not in
// the one the third sent.
TEST(FxReceive, ReturnOneStepFromStepThree) {
  FxDir dir;
  FxEnv env(dir.path());
  // The returning user is the list's fourth member; the message received names the third as its
  // sender.
  env.sender = "next@x.org";
  const std::string packed =
      FxPack(dir, "in.qvm", {"", dir.File("d.dat", "^field x\n1\n"), "", RecordOfStep3(dir)}, {});
  FxDoc* received = env.Receive("QVM:Order", {{"in.qvm", packed}}, "s3@x.org");
  qvFxMessageBase form(env);
  form.Load(FxId(packed));
  ASSERT_EQ(form.Doc(), received);
  EXPECT_EQ(form.Step(), 3u);
  // The record holds the time of day one higher than the seconds: 3601 reads as 3600, and the
  // returned record below must again say 3601.
  EXPECT_EQ(form.OrigTime().TotalSeconds(), 3600);
  EXPECT_EQ(FxUtf8(form.CircList().GetAddr(qvEmTo, 3)->Names(nullptr)), "next@x.org");
  // Puts a cc on the message received. The return must not carry it along, which the empty cc
  // below confirms.
  form.Doc()->Recipients(qvEmCc).Names(qvString(u"old-cc@x.org"), nullptr);
  form.Return(1);
  ASSERT_EQ(env.sent.size(), 1u);
  EXPECT_EQ(env.sent[0].to, "s3@x.org");
  EXPECT_EQ(env.sent[0].from, "next@x.org");
  EXPECT_EQ(env.sent[0].cc, "");
  EXPECT_EQ(env.sent[0].subject, "QVM:Returned:Order");
  EXPECT_EQ(form.Step(), 2u);
  const FxMembers m = FxUnpack(env.sent[0].files.at(0));
  const std::vector<std::string> record = FxLines(m.bytes.at(3));
  // Going back one step drops the third pair of sender and template and lowers the step to 2. The
  // originator, date and time stay, and so does the circulation entry for the step ahead.
  const std::vector<std::string> expect = {"Originator=s1@x.org", "OriginalDate=45000", "OriginalTime=3601",
                                           "Step=2", "Sender00001=s1@x.org", "Template00001=t1.mdf",
                                           "Sender00002=s2@x.org", "Template00002=t2.mdf", "Returned=yes",
                                           "To00003=next@x.org"};
  EXPECT_EQ(record, expect);
  EXPECT_NE(m.bytes.at(1).find("t3"), std::string::npos) << "the form returned to names that step's template";
}

TEST(FxReceive, ReturnThatCannotGoBackSendsNothing) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string packed = FxPack(
      dir, "in.qvm",
      {"", dir.File("d.dat", "^field x\n1\n"), "", dir.File("r.rcv", "Step=2\nSender00001=s1@x.org\n")}, {});
  // Each count fails for its own reason: 0 goes nowhere, 3 is more than the two steps made, and 1
  // would need the second sender, who has no line in the record.
  for (unsigned steps : {0u, 3u, 1u}) {
    qvFxMessageBase form(env);
    form.NewDoc();
    form.Load(FxId(packed));
    EXPECT_EQ(RaisedId([&] { form.Return(steps); }), 24576) << "steps " << steps;
    // A refused return leaves the step as it was, so the form is not half returned.
    EXPECT_EQ(form.Step(), 2u) << "steps " << steps;
  }
  EXPECT_TRUE(env.sent.empty());
}

TEST(FxReceive, TrackingValues) {
  FxDir dir;
  FxEnv env(dir.path());
  struct {
    const char* line;
    const char* track;
    const char* full;
  } cases[] = {
      {"Track=VorlTrack\n", "VorlTrack", "VorlTrack"},
      {"Track=a@x.org;b@x.org\n", "", "a@x.org;b@x.org"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string packed = FxPack(dir, "t.qvm",
                                      {"", dir.File("d.dat", "^field x\n1\n"), "", dir.File("r.rcv", cases[i].line)}, {});
    qvFxMessageBase form(env);
    form.NewDoc();
    form.Load(FxId(packed));
    EXPECT_EQ(FxUtf8(form.Track().Names(nullptr)), cases[i].track) << "case " << i;
    EXPECT_EQ(FxUtf8(form.TrackFull().Names(nullptr)), cases[i].full) << "case " << i;
  }
}

TEST(FxReceive, TrackedSendReportsToTheTrackingList) {
  FxDir dir;
  FxEnv env(dir.path());
  // The tracking field makes one Send produce two messages, the form and then its report.
  const SentForm f = SendOne(dir, env, "^field track_to\nwatch@x.org\n");
  ASSERT_EQ(env.sent.size(), 2u);
  const FxSent& t = env.sent[1];
  EXPECT_EQ(t.to, "watch@x.org");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(t.subject.rfind("QVM:ORDERS:Track:", 0), 0u) << t.subject;
  const std::vector<std::string> record = FxLines(FxUnpack(f.sent.files[0]).bytes.at(3));
  EXPECT_EQ(record.back(), "Track=watch@x.org");
  const FxMembers m = FxUnpack(t.files.at(0));
  ASSERT_EQ(m.bytes.size(), 4u);
  const std::string trk = dir.File("track.dat", m.bytes[1]);
  // The report is itself a data file and is read back with the same class that reads a form's
  // data.
  qvFxDataFile report(FxId(trk));
  const struct {
    const char* field;
    const char* value;
  } fields[] = {{"tracking_status", "Not tracked"}, {"step", "1"},          {"message_type", "ORDERS"},
                {"search_key_1", "K1"},      {"track_to", "watch@x.org"}, {"to", "a@x.org"},
                {"returned", "0"},           {"tracking_user", "clerk@example.org"},
                {"originator", "clerk@example.org"}};
  for (size_t i = 0; i < std::size(fields); ++i)
    EXPECT_EQ(FxUtf8(report.FieldData(FxText(fields[i].field))), fields[i].value) << "field " << fields[i].field;
  EXPECT_EQ(m.bytes[1].rfind("^job TRACK\n^form tracking\n", 0), 0u) << m.bytes[1];
  // The data services' own front end reads the report.
  int ok = 0;
  // Runs qvdata as a separate program on the same report, so the format is checked by a reader
  // outside this test as well.
  const std::string dump = Shell(std::string(QV_BIN_DIR) + "/qvdata dump '" + trk + "'", &ok);
  EXPECT_TRUE(ok) << dump;
  for (const char* shown : {"tracking_status = \"Not tracked\"", "message_type = \"ORDERS\"", "search_key_1 = \"K1\"",
                            "step = \"1\"", "0x5008 tracking"})
    EXPECT_NE(dump.find(shown), std::string::npos) << shown << " in\n" << dump;
}

// The tracking report says which code page its bytes are in: values beyond ASCII read back
// as sent, through the forms library and through qvdata.
TEST(FxReceive, TrackingReportKeepsTextBeyondAscii) {
  FxDir dir;
  FxEnv env(dir.path());
  // The symbol set goes in as the head, before the fields, and the key holds é as the UTF-8 bytes
  // \xc3\xa9.
  SendOne(dir, env, "^field track_to\nwatch@x.org\n^field search_key_2\nOrder \xc3\xa9t\xc3\xa9\n", "^symbolset UTF8\n");
  ASSERT_EQ(env.sent.size(), 2u);
  const FxMembers m = FxUnpack(env.sent[1].files.at(0));
  const std::string trk = dir.File("track.dat", m.bytes.at(1));
  // The report repeats the symbol set line right after its form line, ahead of the fields it
  // applies to.
  EXPECT_EQ(m.bytes[1].rfind("^job TRACK\n^form tracking\n^symbolset UTF8\n", 0), 0u) << m.bytes[1];
  qvFxDataFile report(FxId(trk));
  EXPECT_EQ(FxUtf8(report.FieldData(FxText("search_key_2"))), "Order \xc3\xa9t\xc3\xa9");
  const std::string dump = Shell(std::string(QV_BIN_DIR) + "/qvdata dump '" + trk + "'");
  EXPECT_NE(dump.find("search_key_2 = \"Order \xc3\xa9t\xc3\xa9\""), std::string::npos) << dump;
}

// The status of a send is "sent with tracking" when the full tracking list holds an
// address before the send (a list given to the form or brought by its routing record).
TEST(FxReceive, StatusSentWithAFullTrackingList) {
  FxDir dir;
  FxEnv env(dir.path());
  qvFxMessageBase form(env);
  // The data has no track_to field, so the report sent below comes from the list given to the form
  // alone.
  FxGiveData(form, dir, "^field to\na@x.org\n");
  FxAddrList full(env);
  full.Names(qvString(u"watch@x.org"), nullptr);
  // The list has to be in place before Send for the status to read "Sent".
  form.TrackFull(full);
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  ASSERT_EQ(form.Send(ctx), 1);
  ASSERT_EQ(env.sent.size(), 2u);
  const std::string trk = dir.File("track.dat", FxUnpack(env.sent[1].files.at(0)).bytes.at(1));
  qvFxDataFile report(FxId(trk));
  EXPECT_EQ(FxUtf8(report.FieldData(qvString(u"tracking_status"))), "Sent");
}

// Records each call of the local tracking hook. The hook is const, so the list it fills is
// mutable, and the status is kept as a plain int for comparison.
class LocalTrackForm : public qvFxMessageBase {
 public:
  using qvFxMessageBase::qvFxMessageBase;
  void LocalTracking(TrackStatus status) const override { statuses.push_back(status); }
  mutable std::vector<int> statuses;
};

TEST(FxReceive, LocalTrackingMarker) {
  FxDir dir;
  FxEnv env(dir.path());
  LocalTrackForm form(env);
  // The marker stands between two addresses and in capitals, so it must be recognised at any place
  // in the list and without regard to case.
  FxGiveData(form, dir, "^field to\na@x.org\n^field track_to\nx@x.org;VORLTRACK;y@x.org\n");
  form.Prepare(nullptr);
  qvSecurityContext ctx;
  ASSERT_EQ(form.Send(ctx), 1);
  // One entry means that the hook ran exactly once for the send, with status 0.
  EXPECT_EQ(form.statuses, std::vector<int>{0});
  ASSERT_EQ(env.sent.size(), 2u);
  EXPECT_EQ(env.sent[1].to, "x@x.org;y@x.org") << "the marker is no address";
}

TEST(FxReceive, HostileNamesStayInTheTemporaryDirectory) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string packed =
      FxPack(dir, "h.qvm",
             {"", dir.File("d.dat", "^field x\n1\n"), "", "", dir.File("text", "hi\n"), dir.File("a1", "one"),
              dir.File("a2", "two"), dir.File("a3", "three")},
             {"", "", "", "", "", "../../x", "/etc/y", std::string("..\\z\x01.txt")});
  // Set up before the form, so that everything Load unpacks lands in this directory, and only
  // after the packed file has been built, so that packing leaves nothing in the count.
  FxTmpDir tmp;
  {
    qvFxMessageBase form(env);
    form.NewDoc();
    form.Load(FxId(packed));
    ASSERT_EQ(form.Attachments().Size(), 3u);
    // Only the last part of each stored name is kept. Both kinds of slash separate, and the
    // control character is dropped, so "..\z\x01.txt" becomes "z.txt".
    const char* names[] = {"x", "y", "z.txt"};
    const char* bytes[] = {"one", "two", "three"};
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(FxUtf8(form.Attachments()[i].OriginalFile()), names[i]) << "attachment " << i;
      const std::filesystem::path current(FxPath(form.Attachments()[i].CurrentFile()));
      // The parent directory is compared as well, since a clean name alone would not show where
      // the file was written.
      EXPECT_EQ(current.parent_path(), std::filesystem::path(tmp.path())) << "attachment " << i;
      EXPECT_EQ(FxReadFile(current), bytes[i]) << "attachment " << i;
    }
    // The message lets go of the attachments before the form ends, and the count after the block
    // then expects an empty directory.
    form.Doc()->Attachments().RemoveAll();
  }
  EXPECT_EQ(tmp.Count(), 0u) << "every unpacked member is deleted with the form";
}

TEST(FxReceive, BadInputGivesItsMessage) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string data = dir.File("d.dat", "^field x\n1\n");
  std::string manySenders;
  // Builds 10001 Sender lines with the same number, so the record is refused for their quantity
  // and not for a high index.
  for (int i = 0; i < 10001; ++i) manySenders += "Sender00001=s@x.org\n";
  struct {
    std::string packed;
    int raised;
  } cases[] = {
      {dir.File("junk.qvm", "this is no packed file at all"), 16755},
      {dir.File("short.qvm", "QV"), 16754},
      {FxPack(dir, "many.qvm", {"", data, "", dir.File("m.rcv", manySenders)}, {}), 24580},
      {FxPack(dir, "step.qvm", {"", data, "", dir.File("s.rcv", "Step=99999\n")}, {}), 24580},
      {FxPack(dir, "long.qvm", {"", data, "", dir.File("l.rcv", "Originator=" + std::string(70000, 'a'))}, {}),
       24582},
      {FxPack(dir, "circ.qvm", {"", data, "", dir.File("c.rcv", "To99999=a@x.org\n")}, {}), 24580},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The packed files were built before this point, so the count covers only what Load itself
    // creates. The form ends with the inner block, before the count is taken.
    FxTmpDir tmp;
    {
      qvFxMessageBase form(env);
      form.NewDoc();
      EXPECT_EQ(RaisedId([&] { form.Load(FxId(cases[i].packed)); }), cases[i].raised) << "case " << i;
    }
    EXPECT_EQ(tmp.Count(), 0u) << "case " << i;
  }
  FxDoc* plain = env.Receive("QVM:x", {{"a.txt", data}});
  qvFxMessageBase form(env);
  // A message with no packed file attached raises its own id, and the form still keeps that
  // message as its document.
  EXPECT_EQ(RaisedId([&] { form.Load(plain); }), 24583);
  EXPECT_EQ(form.Doc(), plain);
}

TEST(FxReceive, MatchQvmAttachment) {
  FxDir dir;
  FxEnv env(dir.path());
  const std::string packed = FxPack(dir, "p.qvm", {"", dir.File("d.dat", "^field x\n1\n"), "", ""}, {});
  const std::string big = dir.File("big.qvm", std::string(10000, 'q'));
  std::string bigOther(10000, 'q');
  // The changed byte lies past the first 8192, and a later case is cut off at exactly 8192, so a
  // comparison that stops after one such block would wrongly report a match.
  bigOther[9000] = 'r';
  struct {
    std::string name, file, against;
    int expect;
  } cases[] = {
      {"form.qvm", packed, packed, 1},
      {"form.txt", packed, packed, 0},
      {"form.qvm", dir.File("empty.qvm", ""), packed, 0},
      {"form.qvm", big, big, 1},
      {"form.qvm", dir.File("big2.qvm", bigOther), big, 0},
      {"form.qvm", dir.File("cut.qvm", std::string(8192, 'q')), big, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FxDoc* doc = env.Receive("QVM:x", {{cases[i].name, cases[i].file}});
    EXPECT_EQ(qvFxMessageBase::MatchQvmAttachment(doc, FxId(cases[i].against)), cases[i].expect) << "case " << i;
    // Looking for a match must not mark the message as read; that is left to loading.
    EXPECT_EQ(doc->read, 0) << "case " << i;
  }
}

TEST(FxReceive, CopiedFormLeavesTheReceivedTemplate) {
  FxDir dir;
  FxEnv env(dir.path());
  // Template, data and a third member are present, and the record is left empty. Only the template
  // has a stored name.
  const std::string packed = FxPack(dir, "c.qvm", {dir.File("t.mdf", "TPL"), dir.File("d.dat", "^field x\n1\n"),
                                                   dir.File("c.cfm", "CFM"), ""},
                                    {"order.mdf"});
  qvFxMessageBase form(env);
  form.NewDoc();
  form.IgnoreQVMDataFile(1);
  form.Load(FxId(packed));
  ASSERT_EQ(form.TplState(), 0);
  // The paths are noted while the form is whole, to be checked after the copy has gone.
  const std::string tpl = FxPath(form.TplCurrent()), cfm = FxPath(form.Cfm());
  {
    qvFxMessageBase copy(form);
    // The copy reports state 1 where the loaded form has 0. The block then destroys the copy, and
    // both unpacked files must survive because the first form still uses them.
    EXPECT_EQ(copy.TplState(), 1);
  }
  EXPECT_TRUE(std::filesystem::exists(tpl));
  EXPECT_TRUE(std::filesystem::exists(cfm));
  EXPECT_EQ(FxReadFile(tpl), "TPL");
}

}  // namespace
