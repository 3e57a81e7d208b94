// Prototypes: property questions answered through a chain of by-reference prototypes, bad
// "use" texts, cycles, copies by value that wait for their prototype, the switch from one
// use type to the other, the proto filter and the limit on prototype-made nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/proto.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/raised.h"
#include "lib/platform/memory_stream.h"

namespace {

// Small documents are loaded from memory with fonts that name a prototype in "use", and the tests
// then ask the nodes what they answer and the model which errors it gathered. By reference, a
// lookup walks the chain of prototypes each time; by value, the content is copied into the node
// and becomes its own. A use that cannot be resolved, a cycle or a copy over the limit lands in
// the model's error list, and loading goes on. The inherit argument of isPropertySpecified is what
// tells borrowed answers from owned ones.
KivoModel loadProtos(const std::string& document) {
  qvFixedMemoryStreamFile text(document.c_str(), static_cast<uint32_t>(document.size()));
  return KivoLoadProtoTestModel(text);
}

// Takes the first message id of each error, in list order. An empty result means that the load
// reported nothing.
std::vector<uint16_t> errorIds(const KivoModel& model) {
  std::vector<uint16_t> ids;
  for (uint32_t i = 0; i < model.getErrorList().Count(); ++i) ids.push_back(model.getErrorList()[i].FirstResId());
  return ids;
}

std::string textOf(const KivoProperty& p) { return kivoText(p.toString()); }

// "user" leads to "mid" and "mid" to "base": the weight is found after one step, the size and the
// fill after two.
const char kChain[] =
    "<r><proto>"
    "<font id='base' typeface='Arial' size='10pt'><fill presence='invisible'/></font>"
    "<font id='mid' use='#base' useType='byRef' weight='bold'/>"
    "</proto>"
    "<font name='user' use='#mid' useType='byRef' typeface=''/>"
    "<font name='plain'/>"
    "</r>";

TEST(Proto, ByReferenceLookups) {
  const KivoModel model = loadProtos(kChain);
  EXPECT_EQ(errorIds(model), std::vector<uint16_t>{});
  const KivoNode user = model[1].resolve(u"user");
  const KivoNode plain = model[1].resolve(u"plain");
  // The first child of r is the proto element, and its first child is the font "base".
  const KivoNode base = model[1][1][1];
  ASSERT_FALSE(user.isNull());
  EXPECT_TRUE(KivoProtoableNode(user).hasByRefProto());
  // Read from a font with neither a typeface nor a prototype, so the expected text is whatever the
  // schema's default is.
  const std::string defaultTypeface = textOf(plain.getProperty(Kivo::typefaceTag(), 1));
  const struct {
    const qvString& name;
    const char* text;
  } attributes[] = {
      {Kivo::sizeTag(), "10pt"},
      {Kivo::weightTag(), "bold"},
      // Present but empty, the node's own value, not the prototype's "Arial".
      {Kivo::typefaceTag(), defaultTypeface.c_str()},
      // Never taken from a prototype.
      {Kivo::IDTag(), ""},
  };
  for (const auto& a : attributes) EXPECT_EQ(textOf(user.getProperty(a.name, 1)), a.text) << kivoText(a.name);
  // If the default were "Arial", the typeface row above could not tell an own empty value from the
  // prototype's.
  EXPECT_NE(defaultTypeface, "Arial");

  // By reference gives the very node that belongs to "base", not a copy of it.
  EXPECT_TRUE(user.getProperty(Kivo::fillTag(), 1) == base[1]);
  EXPECT_EQ(textOf(KivoNode(user.getProperty(Kivo::fillTag(), 1)).getProperty(Kivo::presenceTag(), 1)), "invisible");
  // With inherit 1 the chain is asked, with 0 the node alone: the fill counts in the first case
  // and not in the second. The id stays unspecified although both prototypes have one, and the
  // empty typeface counts as the node's own.
  const struct {
    const qvString& name;
    int inherit;
    int specified;
  } questions[] = {
      {Kivo::fillTag(), 1, 1}, {Kivo::fillTag(), 0, 0}, {Kivo::sizeTag(), 1, 1},
      {Kivo::sizeTag(), 0, 0}, {Kivo::IDTag(), 1, 0},   {Kivo::typefaceTag(), 0, 1},
  };
  for (const auto& q : questions)
    EXPECT_EQ(user.isPropertySpecified(q.name, q.inherit, 1), q.specified) << kivoText(q.name) << " " << q.inherit;
  EXPECT_EQ(kivoRaised([&] { user.getProperty(Kivo::colorTag(), 1); }).id, 29187);
  EXPECT_EQ(kivoRaised([&] { KivoNode(user.getProperty(Kivo::fillTag(), 1)).getProperty(Kivo::solidTag(), 1); }).id,
            29224);
}

TEST(Proto, BadUseTexts) {
  // Only "#f1" is a "#" followed by the id of a font. The others lack the "#", lack the id, name
  // nobody, or name a link, which is the wrong class for a font. Each of them gives one 29217 and
  // leaves the node unlinked.
  const struct {
    const char* use;
    int linked;
  } cases[] = {
      {"#f1", 1}, {"f1", 0}, {"#", 0}, {"", 0}, {"#nobody", 0}, {"#lnk", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    const KivoModel model = loadProtos(std::string("<r><proto><font id='f1'/><link id='lnk'/></proto><font name='u' use='") +
                                       c.use + "' useType='byRef'/></r>");
    EXPECT_EQ(KivoProtoableNode(model[1].resolve(u"u")).hasByRefProto(), c.linked);
    EXPECT_EQ(errorIds(model), c.linked ? std::vector<uint16_t>{} : std::vector<uint16_t>{29217});
  }
}

TEST(Proto, CyclesEndWithAReportForEachNodeOnThem) {
  // The number of reports is the number of nodes on the cycle, the same for both use types. In the
  // last row "a" points at "b", while "b" and "c" point at each other, so there are 2 and not 3.
  const struct {
    const char* fonts;
    size_t reports;
  } cases[] = {
      {"<font name='a' id='a' use='#a' useType='byRef'/>", 1},
      {"<font name='a' id='a' use='#b' useType='byRef'/><font id='b' use='#a' useType='byRef'/>", 2},
      {"<font name='a' id='a' use='#b' useType='byRef'/><font id='b' use='#c' useType='byRef'/>"
       "<font id='c' use='#a' useType='byRef'/>",
       3},
      {"<font name='a' id='a' use='#a' useType='byVal'/>", 1},
      {"<font name='a' id='a' use='#b' useType='byVal'/><font id='b' use='#a' useType='byVal'/>", 2},
      {"<font name='a' id='a' use='#b' useType='byVal'/><font id='b' use='#c' useType='byVal'/>"
       "<font id='c' use='#a' useType='byVal'/>",
       3},
      // A user leading into a cycle is not on it: it links, and its lookups end.
      {"<font name='a' use='#b' useType='byRef'/><font id='b' use='#c' useType='byRef'/>"
       "<font id='c' use='#b' useType='byRef'/>",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fonts);
    const KivoModel model = loadProtos(std::string("<r>") + c.fonts + "</r>");
    // Parentheses are needed here: they mean that many copies of 29217, where braces would make a
    // list of two numbers.
    EXPECT_EQ(errorIds(model), std::vector<uint16_t>(c.reports, 29217));
    const KivoNode a = model[1].resolve(u"a");
    EXPECT_EQ(textOf(a.getProperty(Kivo::sizeTag(), 1)), textOf(model[1][1].getProperty(Kivo::sizeTag(), 1)));
    // No font in these documents sets a weight, so the question follows the links as far as they
    // go and has to come back with 0.
    EXPECT_EQ(a.isPropertySpecified(Kivo::weightTag(), 1, 1), 0);
  }
  // An acyclic chain of three still answers through its prototypes.
  const KivoModel chain = loadProtos(
      "<r><font name='a' use='#b' useType='byRef'/><font id='b' use='#c' useType='byRef'/>"
      "<font id='c' use='#d' useType='byRef'/><font id='d' size='7pt'/></r>");
  EXPECT_EQ(errorIds(chain), std::vector<uint16_t>{});
  EXPECT_EQ(textOf(chain[1].resolve(u"a").getProperty(Kivo::sizeTag(), 1)), "7pt");
}

// The document text through xmllint's canonical form.
std::string canonical(const std::string& xml) {
  const std::string file = std::string(::testing::TempDir()) + "proto_c14n.xml";
  // The unnamed stream closes at the end of this statement, so the text is on disk before xmllint
  // opens the file.
  std::ofstream(file) << xml;
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("xmllint --c14n " + file).c_str(), "r"), pclose);
  char buffer[4096];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  // By now the loop has read to the end of xmllint's output, so the file is no longer needed.
  std::remove(file.c_str());
  return out;
}

// Saves the DOM document behind the model, which shows whether copied content really reached the
// elements and not just the nodes.
std::string saved(const KivoModel& model) {
  qvMemoryStreamFile stream;
  model.getImpl()->domDocument().saveAs(stream, qvDomNode(), qvDomDocument::kRaw);
  return kivoText(stream.toString());
}

// The typeface and the fill reach "user" through "mid", which has neither at first. Copying before
// "mid" is filled would bring over the size alone.
TEST(Proto, ByValueWaitsForItsPrototypeThenCopies) {
  // The user comes first in the document: it waits until "mid" has been filled from "base".
  const KivoModel model = loadProtos(
      "<r><font name='user' use='#mid' useType='byVal'/>"
      "<proto><font id='base' typeface='Arial'><fill presence='invisible'/></font>"
      "<font id='mid' use='#base' useType='byVal' size='10pt'/></proto></r>");
  EXPECT_EQ(errorIds(model), std::vector<uint16_t>{});
  const KivoProtoableNode user(model[1].resolve(u"user"));
  EXPECT_TRUE(user.isByValProtoResolved());
  EXPECT_FALSE(user.hasByRefProto());
  EXPECT_EQ(textOf(user.getProperty(Kivo::typefaceTag(), 1)), "Arial");
  EXPECT_EQ(textOf(user.getProperty(Kivo::sizeTag(), 1)), "10pt");
  // With inherit 0 the fill still counts, because the copy is the node's own child.
  EXPECT_TRUE(user.isPropertySpecified(Kivo::fillTag(), 0, 1));
  // Compared by xmllint's canonical form; the expected text was written by hand.
  EXPECT_EQ(canonical(saved(model)),
            canonical("<r><font name='user' use='#mid' useType='byVal' typeface='Arial' size='10pt'>"
                      "<fill presence='invisible'/></font>"
                      "<proto><font id='base' typeface='Arial'><fill presence='invisible'/></font>"
                      "<font id='mid' use='#base' useType='byVal' size='10pt' typeface='Arial'>"
                      "<fill presence='invisible'/></font></proto></r>"));
}

TEST(Proto, SwitchingFromByReferenceToByValue) {
  const KivoModel model = loadProtos(
      "<r><proto><font id='p' size='9pt'><fontFile id='one' fileType='a'/><fontFile id='two' fileType='b'/></font></proto>"
      "<font name='u' use='#p' useType='byRef'/></r>");
  const KivoProtoableNode user(model[1].resolve(u"u"));
  // Linking made one node per repeatable prototype child, each linked to it.
  ASSERT_EQ(user.getNodes().length(), 2u);
  EXPECT_EQ(textOf(user[2].getProperty(Kivo::fileTypeTag(), 1)), "b");
  // The text "b" above came from the prototype: the made node has no fileType of its own yet.
  EXPECT_FALSE(user[2].isPropertySpecified(Kivo::fileTypeTag(), 0, 1));

  // Setting the property on a loaded node drops the link and copies in its place.
  user.setProperty(KivoProperty(KivoUseTypeEnum::BYVAL), Kivo::useTypeTag());
  EXPECT_FALSE(user.hasByRefProto());
  // The two nodes made by linking are filled where they stand. Copying the prototype's children
  // beside them would give four.
  ASSERT_EQ(user.getNodes().length(), 2u);
  EXPECT_TRUE(user[2].isPropertySpecified(Kivo::fileTypeTag(), 0, 1));
  // The nodes stay transient even though their values are now their own.
  EXPECT_TRUE(user[1].nodeImpl()->isTransient());
  EXPECT_EQ(textOf(user.getProperty(Kivo::sizeTag(), 1)), "9pt");
  // The size moved too: it was reached through the link and is now specified on the node itself.
  EXPECT_TRUE(user.isPropertySpecified(Kivo::sizeTag(), 0, 1));
}

TEST(Proto, FilterByClassAndId) {
  // A node is kept when its class and its id both match and it lies under a proto element. The
  // second row has the right font outside proto and a different id inside, the third has the right
  // id on a link.
  const struct {
    const char* document;
    size_t kept;
  } cases[] = {
      {"<r><proto><font id='f1'/></proto></r>", 1},
      {"<r><font id='f1'/><proto><font id='f2'/></proto></r>", 0},
      {"<r><proto><link id='f1'/></proto></r>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const KivoModel model = loadProtos(c.document);
    // The id is given bare here, without the "#" that a use text needs.
    KivoProtoFilter filter(Kivo::fontTag(), u"f1");
    KivoNodeList found;
    KivoNode start = model;
    found.filterNodes(&filter, start, 0);
    EXPECT_EQ(found.length(), c.kept);
  }
}

// A copy past the limit is one node's error in the model's list: the nodes after it in the
// document still take their prototypes, and a limit high enough copies everything.
TEST(Proto, NodesMadeByPrototypesAreLimited) {
  // The limit is shared by all models in the process, so the destructor puts the old value back,
  // even when an ASSERT leaves the test early.
  struct Limit {
    uint64_t before = KivoProtoableNodeImpl::getProtoNodeLimit();
    ~Limit() { KivoProtoableNodeImpl::setProtoNodeLimit(before); }
  } restore;
  std::string files;
  for (int i = 0; i < 5; ++i) files += "<fontFile/>";
  const std::string document = "<r><proto><font id='p'>" + files + "</font><font id='q' size='7pt'/></proto>"
                               "<font name='u' use='#p' useType='byVal'/><font name='v' use='#q' useType='byVal'/></r>";
  // The prototype "p" has five children. A limit of 3 refuses the copy as a whole, leaving 0 files
  // and not 3, while a limit of exactly 5 lets all of them through.
  const struct {
    uint64_t limit;
    std::vector<uint16_t> errors;
    uint32_t copiedFiles;
  } cases[] = {{3, {29201}, 0}, {5, {}, 5}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Must be set before the load, because the copies are made while loading.
    KivoProtoableNodeImpl::setProtoNodeLimit(cases[i].limit);
    KivoModel model;
    // Going over the limit must not escape from the load as an exception; it belongs in the error
    // list checked below.
    const KivoRaised r = kivoRaised([&] { model = loadProtos(document); });
    ASSERT_EQ(r.id, 0) << r.text;
    EXPECT_EQ(errorIds(model), cases[i].errors);
    if (!cases[i].errors.empty()) {
      // Resolving fills in the message text, which has to contain the limit of 3.
      qvExFull e(model.getErrorList()[0]);
      e.Resolve();
      EXPECT_NE(kivoText(e[0].Text()).find("3"), std::string::npos) << kivoText(e[0].Text());
    }
    const KivoNode root = model[1];
    // The proto element is child 1, so "u" is 2 and "v" is 3. "v" takes one attribute and no child
    // nodes, so it gets its 7pt under either limit.
    EXPECT_EQ(root[2].getNodes().length(), cases[i].copiedFiles);
    EXPECT_EQ(textOf(root[3].getProperty(Kivo::sizeTag(), 1)), "7pt");
  }
}

}  // namespace
