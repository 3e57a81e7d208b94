// Custom properties through the forms exchange library: a form configuration names the
// properties of "Invoice" messages; Exchange copies a data file's fields into them (seen in
// the message file that reaches bob) and, on bob's copy, back into a data file.
#include "lib/email/plugins/mapi/tests/mapi_test_support.h"
#include "lib/formsexchange/fx_message.h"

namespace {

TEST(MapiExchange, DataFileFieldsBecomePropertiesAndBack) {
  MapiStore store;
  const char* clsid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  std::ofstream(store.root() / "forms") << "IPM.Document.Invoice\t" << clsid << "\n";
  std::ofstream(store.dir() / "invoice.cfg") << "[Properties]\nP1=Total\nP2=Customer\n"
                                             << "[Property.Total]\nType=3\n[Property.Customer]\nType=30\n";
  port::RegistrySetText(port::RegistryRoot::kClassesRoot, std::string("CLSID\\") + clsid + "\\CFGFile", "",
                        (store.dir() / "invoice.cfg").string());
  const std::string sent = (store.dir() / "sent.dat").string();
  std::ofstream(sent) << "^field Total\n1234\n^field Customer\nACME Tools\n^field Other\nnot a property\n";
  {
    qvEmMapiEnv& alice = store.Make("alice", "alice-secret");
    qvFxMessageBase form(alice);
    qvEmDoc* doc = alice.NewDoc();
    doc->SetProperty(qvEmMessageClass, qvString(u"Invoice"));
    doc->SetProperty(qvEmSubject, qvString(u"Invoice 1234"));
    ASSERT_EQ(form.Exchange(doc, qvFileId(qvString(sent.c_str())), qvFxMessageBase::kFieldsToProperties), 1);
    doc->Recipients(qvEmTo).Names(qvString(u"bob"), nullptr);
    ASSERT_EQ(alice.Send(doc), 1);
    doc->RemoveRef();
    store.Drop();
  }
  const auto inbox = MessageFiles(store.root() / "bob" / "inbox");
  ASSERT_EQ(inbox.size(), 1u);
  const std::string msg = FileText(inbox[0]);
  EXPECT_NE(msg.find("0003\t1234\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("001E\tACME Tools\n"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("not a property"), std::string::npos) << msg;

  // Bob's copy: the properties go into a data file that has the fields, empty.
  const std::string back = (store.dir() / "back.dat").string();
  std::ofstream(back) << "^field Total\n\n^field Customer\n\n";
  qvEmMapiEnv& bob = store.Make("bob", "bob-secret");
  qvFxMessageBase form(bob);
  qvEmFolder* folder = bob.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> docs;
  folder->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 1u);
  EXPECT_EQ(form.Exchange(docs[0], qvFileId(qvString(back.c_str())), qvFxMessageBase::kPropertiesToFields), 1);
  for (unsigned i = 0; i < docs.Count(); ++i) docs[i]->RemoveRef();
  folder->RemoveRef();
  const std::string fields = FileText(back);
  EXPECT_NE(fields.find("1234"), std::string::npos) << fields;
  EXPECT_NE(fields.find("ACME Tools"), std::string::npos) << fields;
}

}  // namespace
