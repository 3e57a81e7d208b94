// Prototype resolution over a whole model: chains resolve in any document order, and
// prototypes that wait for each other end the loop with each node left reported.
#include <gtest/gtest.h>

#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

KivoModel loadResolved(const char* xml) {
  qvFixedMemoryStreamFile in(xml);
  qvDomDocument doc = qvDomDocument::load(in, 0);
  doc.addId(qvString(), Kivo::IDTag());
  KivoModel model(new KivoProtoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  model.getImpl()->resolveProtos();
  return model;
}

// The model's errors as "id:text|...".
std::string errorsOf(const KivoModel& m) {
  std::string out;
  for (uint32_t i = 0; i < m.getErrorList().Count(); ++i) {
    qvExFull e(m.getErrorList()[i]);
    e.Resolve();
    out += std::to_string(e.FirstResId()) + ":" + kivoText(e[0].Text()) + "|";
  }
  return out;
}

TEST(KivoModelProtos, ChainsResolveAndCyclesEnd) {
  const struct {
    const char* what;
    const char* xml;
    const char* size;  // of the document's last font
    int errors;
  } cases[] = {
      {"by value, users before their prototypes",
       "<root><font name=\"c\" use=\"#b\"/><proto><font id=\"b\" use=\"#a\"/><font id=\"a\" size=\"9pt\"/></proto>"
       "<font name=\"last\" use=\"#b\"/></root>",
       "9pt", 0},
      {"by reference, a chain of three",
       "<root><proto><font id=\"a\" size=\"7pt\"/><font id=\"b\" use=\"#a\" useType=\"byRef\"/>"
       "<font id=\"c\" use=\"#b\" useType=\"byRef\"/></proto><font name=\"last\" use=\"#c\" useType=\"byRef\"/></root>",
       "7pt", 0},
      {"by value, a cycle of one", "<root><proto><font id=\"a\" use=\"#a\"/></proto><font name=\"last\"/></root>", "10pt", 1},
      {"by value, a cycle of two",
       "<root><proto><font id=\"a\" use=\"#b\"/><font id=\"b\" use=\"#a\"/></proto><font name=\"last\"/></root>", "10pt", 2},
      {"by value, a cycle of three",
       "<root><proto><font id=\"a\" use=\"#b\"/><font id=\"b\" use=\"#c\"/><font id=\"c\" use=\"#a\"/></proto>"
       "<font name=\"last\" use=\"#a\"/></root>",
       "10pt", 4},
      {"by reference, a cycle of two",
       "<root><proto><font id=\"a\" use=\"#b\" useType=\"byRef\"/><font id=\"b\" use=\"#a\" useType=\"byRef\"/></proto>"
       "<font name=\"last\"/></root>",
       "10pt", 2},
      // Each copy of the prototype holds the node that uses it again: the copy's reference
      // is the cycle, and the copying ends there (it recursed until the stack overflowed).
      {"by value, a prototype whose child uses it",
       "<root><proto><font id=\"q\" size=\"8pt\"><font use=\"#q\"/></font></proto><font name=\"last\" use=\"#q\"/></root>",
       "8pt", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KivoModel m;
    const KivoRaised loaded = kivoRaised([&] { m = loadResolved(c.xml); });
    ASSERT_EQ(loaded.id, 0) << loaded.text;
    KivoNode root = kivoRoot(m);
    KivoNode last = root[root.getNodes().length()];
    EXPECT_EQ(kivoText(last.getProperty(Kivo::sizeTag(), 1).toString()), c.size);
    const std::string errors = errorsOf(m);
    int count = 0;
    for (size_t at = errors.find("29217:"); at != std::string::npos; at = errors.find("29217:", at + 1)) ++count;
    if (c.errors >= 0) EXPECT_EQ(count, c.errors) << errors;
    else EXPECT_GE(count, 1) << errors;
  }
}

}  // namespace
