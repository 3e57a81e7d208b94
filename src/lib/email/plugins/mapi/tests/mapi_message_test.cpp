// MAPI messages over the store: sending with recipients and attachments, options as MAPI
// properties, the message-class rule, named properties by occurrence, a long body read
// in chunks, the read flag, recipients and their resolution, embedded messages, currency
// custom properties and the form configuration behind CustomProperties.
#include "lib/email/plugins/mapi/tests/mapi_test_support.h"
#include "lib/platform/qvprefhandler.h"

namespace {

namespace fs = std::filesystem;

// A message wrapper of another transport.
class ForeignWrap : public qvEmMessageWrap {
 public:
  qvObj* NewInstance() const override { return nullptr; }
  // The type code this wrapper answers with. ClassRuleAndCodes passes the wrapper to SetDocInfo
  // and NewDoc, and both must refuse it with message 23556.
  uint16_t Type() const override { return 0x1234; }
};

std::string Prop(const std::string& msg, const char* tag) {
  const std::string key = std::string("P\t") + tag + "\t";
  const std::size_t at = msg.find(key);
  if (at == std::string::npos) return "<none>";
  return msg.substr(at + key.size(), msg.find('\n', at) - at - key.size());
}

TEST(MapiSend, TextAndAttachmentToBobAndOutside) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  const fs::path source = store.dir() / "order.pdf";
  {
    // The inner block closes the stream, so all bytes are on disk before the attachment is read
    // from the file.
    std::ofstream out(source, std::ios::binary);
    // 13 is odd, so the low byte of i * 13 runs through all 256 values before it repeats. Zero
    // bytes and line ends are therefore among the data, and any text translation on the way to bob
    // would show.
    for (int i = 0; i < 100000; ++i) out << static_cast<char>(i * 13);
  }
  // SendTo sets subject, text and recipients first, then runs the lambda, then sends, so the
  // attachment is in place when the message goes out.
  EXPECT_EQ(SendTo(env, qvString(u"bob;someone@example.com"), qvString(u"Order 12"), qvString(u"first\nsecond"),
                   [&](qvEmDoc& doc) {
                     qvEmAttach* a = env.NewAttach();
                     a->OriginalFile(qvFileId(qvString(source.c_str())), 0, nullptr);
                     doc.Attachments().Add(a);
                   }),
            1);
  const auto inbox = MessageFiles(store.root() / "bob" / "inbox");
  ASSERT_EQ(inbox.size(), 1u);
  const std::string msg = FileText(inbox[0]);
  EXPECT_EQ(Prop(msg, "0037001E"), "Order 12");
  // The store keeps each property on one line, so the line break in the text is written as a
  // backslash followed by "n".
  EXPECT_EQ(Prop(msg, "1000001E"), "first\\nsecond");
  EXPECT_EQ(Prop(msg, "0C1A001E"), "alice");
  EXPECT_NE(msg.find("R\t1\tbob\tbob\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("R\t1\tsomeone@example.com\tsomeone@example.com\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("A\t0\t1\t0\torder.pdf\n"), std::string::npos) << msg;
  // Attachment bytes lie beside the message in a directory with the message's stem plus ".att", in
  // a file named by the attachment's number, here 0.
  const fs::path bytes = inbox[0].parent_path() / (inbox[0].stem().string() + ".att") / "0";
  EXPECT_EQ(std::system(("cmp -s '" + source.string() + "' '" + bytes.string() + "'").c_str()), 0);
  // The address outside the store leaves its message in "outgoing", while bob is served through
  // his inbox.
  EXPECT_EQ(MessageFiles(store.root() / "outgoing").size(), 1u);
  EXPECT_TRUE(MessageFiles(store.root() / "alice" / "outbox").empty());
  EXPECT_TRUE(MessageFiles(store.root() / "alice" / "sent items").empty());  // no copy kept by default
}

// Importance runs the opposite way in MAPI: 0 becomes "2", 2 becomes "0" and 1 stays "1". The
// out-of-range 7 falls back to the middle value "1". Keeping a copy is stored inverted, as
// delete-after-submit: keepCopy 1 gives "0".
TEST(MapiSend, OptionsBecomeProperties) {
  struct Case {
    long importance;
    int keepCopy;
    const char* mapiImportance;
    const char* deleteAfterSubmit;
  } const cases[] = {{0, 0, "2", "1"}, {2, 1, "0", "0"}, {1, 0, "1", "1"}, {7, 0, "1", "1"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets its own store, so at(0) below is this case's message and "sent items" starts
    // empty.
    MapiStore store;
    qvEmMapiEnv& env = store.Make("alice", "alice-secret");
    ASSERT_EQ(SendTo(env, qvString(u"bob"), qvString(u"s"), qvString(u"t"),
                     [&](qvEmDoc& doc) {
                       doc.SetProperty(qvEmPriority, cases[i].importance);
                       doc.SetProperty(qvEmKeepCopy, cases[i].keepCopy);
                     }),
              1)
        << i;
    const std::string msg = FileText(MessageFiles(store.root() / "bob" / "inbox").at(0));
    EXPECT_EQ(Prop(msg, "00170003"), cases[i].mapiImportance) << i;
    EXPECT_EQ(Prop(msg, "0E01000B"), cases[i].deleteAfterSubmit) << i;
    // keepCopy also serves as the expected number of files: 0 or 1.
    EXPECT_EQ(MessageFiles(store.root() / "alice" / "sent items").size(), static_cast<std::size_t>(cases[i].keepCopy)) << i;
  }
}

// A name that is neither a mailbox nor an address makes Send return 0 instead of raising a
// message, and nothing may be left behind in "outgoing" or the outbox.
TEST(MapiSend, UnresolvedRecipientSendsNothing) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  EXPECT_EQ(SendTo(env, qvString(u"Nobody Known"), qvString(u"s"), qvString(u"t")), 0);
  EXPECT_TRUE(MessageFiles(store.root() / "outgoing").empty());
  EXPECT_TRUE(MessageFiles(store.root() / "alice" / "outbox").empty());
}

TEST(MapiMessage, ClassRuleAndCodes) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmDoc* doc = env.NewDoc();
  qvString value;
  // Before a class is set the property reports no value, although an empty class set below reads
  // back as "IPM.Note".
  EXPECT_EQ(doc->GetProperty(qvEmMessageClass, value), 0);
  // A leading backslash means the rest is the full class name, a bare name gets the prefix
  // "IPM.Document.", and an empty one becomes the standard note class.
  const std::pair<const char16_t*, const char*> classes[] = {
      {u"\\IPM.Special", "IPM.Special"}, {u"Invoice", "IPM.Document.Invoice"}, {u"", "IPM.Note"}};
  for (std::size_t i = 0; i < std::size(classes); ++i) {
    doc->SetProperty(qvEmMessageClass, qvString(classes[i].first));
    ASSERT_EQ(doc->GetProperty(qvEmMessageClass, value), 1) << i;
    EXPECT_EQ(Text(value), classes[i].second) << i;
  }
  int n = 0;
  long l = 0;
  // The built-in properties have fixed types. Asking for the subject as a number, setting the text
  // from a number, using the priority as a recipient list and reading it as text must each raise
  // 26764.
  EXPECT_EQ(Raised([&] { doc->GetProperty(qvEmSubject, n); }).first, 26764);
  EXPECT_EQ(Raised([&] { doc->SetProperty(qvEmText, 3L); }).first, 26764);
  EXPECT_EQ(Raised([&] { doc->Recipients(qvEmPriority); }).first, 26764);
  EXPECT_EQ(Raised([&] { doc->GetProperty(qvEmPriority, value); }).first, 26764);
  // The priority goes in through an int and comes out through a long, so the two number types must
  // meet in the same stored value.
  doc->SetProperty(qvEmPriority, 2);
  EXPECT_EQ(doc->GetProperty(qvEmPriority, l), 1);
  EXPECT_EQ(l, 2);
  // A message with no MAPI message yet: no read flag, and setting one changes nothing.
  doc->ReadFlag(1);
  EXPECT_EQ(doc->ReadFlag(), 0);
  doc->Delete();  // no folder: nothing happens
  ForeignWrap foreign;
  EXPECT_EQ(Raised([&] { doc->SetDocInfo(&foreign); }).first, 23556);
  EXPECT_EQ(Raised([&] { env.NewDoc(&foreign); }).first, 23556);
  doc->RemoveRef();
}

TEST(MapiMessage, NamedPropertiesByOccurrence) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmDoc* doc = env.NewDoc();
  const qvString counts(u"Counts"), lines(u"Lines");
  doc->SetProperty(counts, 7L, 0);
  // Writing occurrence 3 when only occurrence 0 exists fills 1 and 2 with zeros. The loop
  // therefore collects 7, 0, 0, 9, and reading occurrence 4 returns 0 and adds nothing.
  doc->SetProperty(counts, 9L, 3);
  std::vector<long> got;
  for (unsigned i = 0; i < 5; ++i) {
    // Starting from -1 shows that the zeros in the gap were really read and not left over in the
    // variable.
    long v = -1;
    if (doc->GetProperty(counts, v, i)) got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<long>{7, 0, 0, 9}));
  for (unsigned i = 0; i < 3; ++i) doc->SetProperty(lines, qvString(("line " + std::to_string(i)).c_str()), i);
  doc->SetProperty(lines, qvString(u"first"), 0);
  std::vector<std::string> texts;
  for (unsigned i = 0; i < 4; ++i) {
    qvString v;
    if (doc->GetProperty(lines, v, i)) texts.push_back(Text(v));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "line 1", "line 2"}));
  // Occurrences count from 0, so with three values 2 is the last that exists.
  EXPECT_EQ(doc->PropertyExists(lines, 2), 1);
  EXPECT_EQ(doc->PropertyExists(lines, 3), 0);
  // A named property set through an int works as a flag: 5 reads back as 1. Numbers that must keep
  // their value go through long, as 7L and 9L do above.
  doc->SetProperty(qvString(u"Flag"), 5);
  int flag = 0;
  EXPECT_EQ(doc->GetProperty(qvString(u"Flag"), flag), 1);
  EXPECT_EQ(flag, 1);
  doc->Recipients(qvEmTo).Names(qvString(u"bob"), nullptr);
  ASSERT_EQ(env.Send(doc), 1);
  doc->RemoveRef();
  // The store keeps the named properties under their ids in "named".
  const std::string named = FileText(store.root() / "named");
  EXPECT_NE(named.find("\tCounts\n"), std::string::npos) << named;
  const std::string msg = FileText(MessageFiles(store.root() / "bob" / "inbox").at(0));
  // The store chooses the property's id, so the search uses only the end of the tag, the type:
  // 1003 for several longs and 101E for several strings. The values follow in order of occurrence,
  // separated by tabs.
  EXPECT_NE(msg.find("1003\t7\t0\t0\t9\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("101E\tfirst\tline 1\tline 2\n"), std::string::npos) << msg;
}

// Leaves one message from alice in bob's inbox before each test. MapiStore holds a single
// environment, so alice's is dropped before Bob() makes his, and a reference from an earlier Make
// must not be used after the next one.
class MapiBobInbox : public ::testing::Test {
 protected:
  void SetUp() override {
    qvEmMapiEnv& alice = store_.Make("alice", "alice-secret");
    // The body has 5003 characters. The closing "end" would be missing if reading stopped after an
    // early chunk.
    ASSERT_EQ(SendTo(alice, qvString(u"bob"), qvString(u"Invoice 1"), qvString(std::string(5000, 'x').append("end").c_str())), 1);
    store_.Drop();
  }
  qvEmMapiEnv& Bob() { return store_.Make("bob", "bob-secret"); }
  MapiStore store_;
};

TEST_F(MapiBobInbox, LongBodyReadAndReadFlag) {
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 1u);
  qvString text;
  ASSERT_EQ(docs[0]->GetProperty(qvEmText, text), 1);
  EXPECT_EQ(Text(text), std::string(5000, 'x') + "end");
  EXPECT_EQ(docs[0]->ReadFlag(), 0);
  docs[0]->ReadFlag(1);
  EXPECT_EQ(docs[0]->ReadFlag(), 1);
  // The flag must reach the store's file and not just the object: the message flags property
  // 0E070003 holds 1 once the message is read.
  EXPECT_EQ(Prop(FileText(MessageFiles(store_.root() / "bob" / "inbox").at(0)), "0E070003"), "1");
  docs[0]->ReadFlag(0);
  EXPECT_EQ(docs[0]->ReadFlag(), 0);
  EXPECT_EQ(Text(docs[0]->Recipients(qvEmTo).Names(nullptr)), "bob");
  // Delete takes the message out of the store but leaves the object to its holder, so the
  // reference is still released afterwards, and the folder's after that.
  docs[0]->Delete();
  docs[0]->RemoveRef();
  inbox->RemoveRef();
  EXPECT_TRUE(MessageFiles(store_.root() / "bob" / "inbox").empty());
}

TEST_F(MapiBobInbox, EmbeddedMessageIsRefused) {
  const fs::path file = MessageFiles(store_.root() / "bob" / "inbox").at(0);
  {
    // Adds an attachment line to the delivered message by hand. Its third field is 5, where the
    // file attachment in TextAndAttachmentToBobAndOutside has 1. Bob logs on only after the edit.
    std::ofstream out(file, std::ios::app);
    out << "A\t0\t5\t0\tforwarded\n";
  }
  fs::create_directories(file.parent_path() / (file.stem().string() + ".att"));
  // Gives the attachment its data file, so that the refusal below comes from its kind and not from
  // missing bytes.
  std::ofstream(file.parent_path() / (file.stem().string() + ".att") / "0") << "x";
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 1u);
  // The message is still listed; the refusal comes only when its attachments are asked for.
  EXPECT_EQ(Raised([&] { docs[0]->Attachments(); }).first, 26767);
  docs[0]->RemoveRef();
  inbox->RemoveRef();
}

TEST(MapiAddresses, NamesAndBcc) {
  MapiStore store;
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmMapiAddrList list(env);
  // Names splits the text at the semicolon and makes one address for each part. Nothing is
  // resolved yet, so each row holds just the display name and the recipient type, which starts as
  // MAPI_TO.
  list.Names(qvString(u"Ann;Ben"), nullptr);
  ASSERT_EQ(list.Size(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    const auto& row = dynamic_cast<const qvEmMapiAddr*>(list[i])->Row();
    ASSERT_EQ(row.cValues, 2u) << i;
    EXPECT_EQ(row.rgPropVals[0].ulPropTag, mapi::PR_DISPLAY_NAME) << i;
    EXPECT_EQ(row.rgPropVals[1].ulPropTag, mapi::PR_RECIPIENT_TYPE) << i;
    EXPECT_EQ(row.rgPropVals[1].Value.l, static_cast<int32_t>(mapi::MAPI_TO)) << i;
  }
  // MapiList puts the requested kind into every row it returns, so the same list that began as
  // MAPI_TO comes out as MAPI_BCC.
  mapi::ADRLIST* adr = list.MapiList(qvEmBcc);
  ASSERT_EQ(adr->cEntries, 2u);
  for (unsigned i = 0; i < 2; ++i)
    EXPECT_EQ(qvMapiFind(adr->aEntries[i].rgPropVals, adr->aEntries[i].cValues, mapi::PR_RECIPIENT_TYPE)->Value.l,
              static_cast<int32_t>(mapi::MAPI_BCC))
        << i;
  EXPECT_EQ(list.UserEdit(qvEmTo), 0);  // the address dialog: cancelled
  // A cancelled dialog must leave the list as it was.
  EXPECT_EQ(list.Size(), 2u);
}

TEST(MapiAddresses, AmbiguousNamesByExactCase) {
  MapiStore store;
  {
    // The address book is written before Make logs on. One name is the beginning of the other, so
    // "Bob Smith" alone fits both entries.
    std::ofstream out(store.root() / "addressbook");
    out << "0B01\tBob Smith\tbsmith@example.com\n0B02\tBob Smithers\tbsmithers@example.com\n";
  }
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  struct Case {
    const char16_t* name;
    int resolved;
    const char* email;
  } const cases[] = {{u"Bob Smith", 1, "bsmith@example.com"}, {u"bob smith", 0, ""}, {u"Bob Smi", 0, ""},
                     {u"Bob Smithers", 1, "bsmithers@example.com"}, {u"x@example.org", 1, "x@example.org"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    qvEmMapiAddr a(env);
    a.Name(qvString(cases[i].name));
    EXPECT_EQ(a.Resolve(qvEmTo), cases[i].resolved) << i;
    const mapi::SPropValue* email = qvMapiFind(a.Row().rgPropVals, a.Row().cValues, mapi::PR_EMAIL_ADDRESS);
    // An address that was not resolved may lack the email property, which counts here as an empty
    // string.
    EXPECT_EQ(email ? std::string(email->Value.lpszA) : std::string(), cases[i].email) << i;
  }
  qvEmMapiAddr one(env), other(env);
  one.Name(qvString(u"Bob Smith"));
  other.Name(qvString(u"Bob Smithers"));
  // Neither address has been resolved, so they must differ by name alone. The casts select the
  // comparison of the base class.
  EXPECT_FALSE(static_cast<const qvEmAddr&>(one) == static_cast<const qvEmAddr&>(other));
}

// A currency is a whole number of ten-thousandths: 12.5 * 10000 = 125000. Digits past the fourth
// decimal are cut, not rounded, so 1.234567 gives 12345 and not 12346.
TEST(MapiCustom, CurrencyText) {
  const std::pair<const char16_t*, int64_t> cases[] = {
      {u"12.5", 125000}, {u"-1.25", -12500}, {u"3", 30000}, {u"1.234567", 12345}, {u"0.0001", 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qvEmMapiCurrency(qvString(cases[i].first)), cases[i].second) << i;
}

TEST(MapiCustom, FormConfigurationGivesTheProperties) {
  MapiStore store;
  const char* clsid = "{12345678-ABCD-EF01-2345-6789ABCDEF01}";
  {
    // The properties are found in steps: the message class leads through "forms" to a class id,
    // the registry key of that id names the configuration file, and its [Properties] section lists
    // names whose own sections give the types. 4126 is 0x101E, the type for several strings.
    std::ofstream(store.root() / "forms") << "IPM.Document.Invoice\t" << clsid << "\n";
    std::ofstream(store.dir() / "invoice.cfg") << "[Properties]\nP1=Total\nP2=Lines\nP3=Amount\n"
                                               << "[Property.Total]\nType=3\n[Property.Lines]\nType=4126\n"
                                               << "[Property.Amount]\nType=6\n";
  }
  port::RegistrySetText(port::RegistryRoot::kClassesRoot, std::string("CLSID\\") + clsid + "\\CFGFile", "",
                        (store.dir() / "invoice.cfg").string());
  qvEmMapiEnv& env = store.Make("alice", "alice-secret");
  qvEmDoc* doc = env.NewDoc();
  qvLookupMap<qvString, qvEmCustomProp*> map(nullptr);
  doc->SetProperty(qvEmMessageClass, qvString(u"Unknown"));
  // Without a form for the class the call returns 0 and the map gets no properties. It also
  // changes the class: the rule for bare names alone would give "IPM.Document.Unknown", but
  // afterwards the general document class is read.
  EXPECT_EQ(doc->CustomProperties(&map), 0);
  qvString cls;
  doc->GetProperty(qvEmMessageClass, cls);
  EXPECT_EQ(Text(cls), "IPM.Document.*.qvm");
  doc->SetProperty(qvEmMessageClass, qvString(u"Invoice"));
  ASSERT_EQ(doc->CustomProperties(&map), 1);
  ASSERT_EQ(map.Count(), 3u);
  std::vector<std::pair<std::string, int>> types;
  for (unsigned i = 0; i < map.Count(); ++i) types.emplace_back(Text(map[i]->key), map[i]->value->Type());
  // The map is ordered by name, not by P1 to P3. Type() gives the mail layer's own codes, so MAPI
  // types 3, 4126 and 6 appear as 3, 5 and 0.
  EXPECT_EQ(types, (std::vector<std::pair<std::string, int>>{{"Amount", 0}, {"Lines", 5}, {"Total", 3}}));
  qvEmCustomProp* total = map.Lookup(qvString(u"Total"))->value;
  qvEmCustomProp* lines = map.Lookup(qvString(u"Lines"))->value;
  qvEmCustomProp* amount = map.Lookup(qvString(u"Amount"))->value;
  // Later reads and writes through this object go to occurrence 1. Occurrence 0 was never set and
  // is stored as an empty string, hence the two tabs before "second line" in the file.
  lines->Occurrence(1);
  // Text written to a number property is converted from its leading digits, so "42 pieces" is kept
  // as 42.
  doc->SetProperty(*total, qvString(u"42 pieces"));
  doc->SetProperty(*lines, qvString(u"second line"));
  doc->SetProperty(*amount, qvString(u"12.5"));
  qvString value;
  EXPECT_EQ(doc->GetProperty(*total, value), 1);
  EXPECT_EQ(Text(value), "42");
  EXPECT_EQ(doc->GetProperty(*lines, value), 1);
  EXPECT_EQ(Text(value), "second line");
  EXPECT_EQ(doc->GetProperty(*amount, value), 0);  // a currency reads as no value
  doc->Recipients(qvEmTo).Names(qvString(u"bob"), nullptr);
  ASSERT_EQ(env.Send(doc), 1);
  // total, lines and amount point to values held by the map, so it is cleared only after their
  // last use.
  map.Clear();
  doc->RemoveRef();
  const std::string msg = FileText(MessageFiles(store.root() / "bob" / "inbox").at(0));
  // The amount is stored as ten-thousandths even though reading it back gave no value.
  EXPECT_NE(msg.find("0006\t125000\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("0003\t42\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("101E\t\tsecond line\n"), std::string::npos) << msg;
}

}  // namespace
