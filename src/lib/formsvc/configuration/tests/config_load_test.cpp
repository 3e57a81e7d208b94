// Loading configuration documents: the built-in texts, defaults, validate="0" registration,
// bad elements and attributes collected as errors, prototypes and their cycles.
#include <gtest/gtest.h>

#include <thread>

#include "lib/forms/kivo.h"
#include "lib/formsvc/configuration/config_schema.h"
#include "lib/formsvc/configuration/tests/config_fixture.h"

namespace {

TEST(KivoConfigurationLoad, ImportBuiltInTextLoadsWithoutErrors) {
  auto load = cfgLoad(cfgFixture("import_builtin.kci"));
  ASSERT_FALSE(load->model.isNull());
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  const struct {
    const char* path;
    const char* value;
  } cases[] = {
      {"config.quillex.common.log.to", "null"},
      {"config.quillex.common.log.mode", "append"},
      {"config.quillex.common.data.flatten", "0"},
      {"config.quillex.common.data.attributes", "ignore"},
      {"config.quillex.common.data.uri", ""},
      {"config.quillex.common.data.xsl.debug.uri", ""},
      {"config.quillex.useEndGroup", "0"},
      {"config.quillex.output.compatibility", "5.4"},
      {"config.quillex.order", ""},
      {"config.pa.copies", "1"},
      {"config.pa.common.log.to", "null"},
      {"config.tp.kpr.uri", ""},
      {"config.quillex.rsp.uri", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(cfgValue(load->model, c.path), c.value) << c.path;
}

// Three places of the agent base's text lie outside the grammar: "format" and "xslRef"
// under "log", and "kdc", which the grammar does not know, under "pdf".
TEST(KivoConfigurationLoad, AgentBaseTextGivesTheThreeErrors) {
  auto load = cfgLoad(cfgFixture("agent_base_builtin.kci"));
  ASSERT_FALSE(load->model.isNull());
  // The ids stand in the order in which the load met the elements. 29219 is for a name the grammar
  // knows but does not allow at that place, 29203 for a name it does not know.
  EXPECT_EQ(cfgErrorIds(load->model), (std::vector<int>{29219, 29219, 29203}));
  const qvStorage<qvExFull>& errors = load->model.getErrorList();
  // The count is asserted before the list is indexed, so a shorter list ends the test here.
  ASSERT_EQ(errors.Count(), 3u);
  // The first message of each exception must name the offending element, so that a user can find
  // it in the document.
  EXPECT_NE(cfgText(errors[0][0].Text()).find("format"), std::string::npos) << cfgText(errors[0][0].Text());
  EXPECT_NE(cfgText(errors[1][0].Text()).find("xslRef"), std::string::npos) << cfgText(errors[1][0].Text());
  EXPECT_NE(cfgText(errors[2][0].Text()).find("kdc"), std::string::npos) << cfgText(errors[2][0].Text());
  // Everything else loaded.
  const struct {
    const char* path;
    const char* value;
  } cases[] = {
      {"config.pa.output.format", "memory"}, {"config.pa.destination", "pdf"},  {"config.pa.copies", "1"},
      {"config.pa.collation", "none"},       {"config.pa.pdf.interactive", "0"}, {"config.pa.pdf.version", "1.3"},
      {"config.pa.pdf.submitUrl", ""},       {"config.pa.common.log.uri", ""},   {"config.pa.common.log.format", "<none>"},
      {"config.pa.pdf.kdc", "<none>"},
  };
  // The last two paths show that a rejected element leaves no node behind, while its siblings
  // under log and pdf are loaded as usual.
  for (const auto& c : cases) EXPECT_EQ(cfgValue(load->model, c.path), c.value) << c.path;
}

// An empty element is filled from the grammar's defaults when its class has one. Here copies gets
// 1, uri has no default and stays empty, and collation keeps the text it was given instead of its
// default, none.
TEST(KivoConfigurationLoad, EmptyValuesAndDefaults) {
  auto load = cfgLoad("<config><pa><copies/><collation>sorted</collation><output><uri/></output></pa></config>");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  KivoConfigurationValue copies(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.copies"))));
  ASSERT_FALSE(copies.isNull());
  EXPECT_EQ(cfgText(copies.getValue()), "1");
  // The default becomes a real text child of the value, not just an answer computed by getValue.
  EXPECT_EQ(copies.getNodes().length(), 1u);
  KivoConfigurationValue uri(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.output.uri"))));
  ASSERT_FALSE(uri.isNull());
  // Without a default no child is made, and both ways of reading the value give an empty text
  // instead of failing.
  EXPECT_EQ(uri.getNodes().length(), 0u);
  EXPECT_EQ(cfgText(uri.getValue()), "");
  EXPECT_EQ(cfgText(qvString(uri)), "");
  EXPECT_EQ(cfgValue(load->model, "config.pa.collation"), "sorted");
}

// The line breaks and indents under kivo, config and pa must vanish, since text under a key would
// be an error. Blanks inside a value are content and stay, so copies reads " 3 " with its spaces.
TEST(KivoConfigurationLoad, WhiteSpaceBetweenElementsIsDropped) {
  auto load = cfgLoad("<kivo>\n  <config>\n    <pa>\n      <copies> 3 </copies>\n      <destination/>\n    </pa>\n  </config>\n</kivo>\n");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  EXPECT_EQ(cfgValue(load->model, "config.pa.copies"), " 3 ");
  // The two nodes are copies and destination; an empty element still counts as a child.
  EXPECT_EQ(load->model.resolve(qvString(u"config.pa")).getNodes().length(), 2u);
}

// An error does not stop the load: the text is reported once and the copies element after it is
// still read.
TEST(KivoConfigurationLoad, TextWhereAKeyHoldsElementsIsAnError) {
  auto load = cfgLoad("<config><pa>loose text<copies>2</copies></pa></config>");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>{29219});
  EXPECT_EQ(cfgValue(load->model, "config.pa.copies"), "2");
}

TEST(KivoConfigurationLoad, UnknownElementsWithValidateOff) {
  // The kind of a new element follows from its content: text makes siteValue a value, a child
  // element makes siteKey a key, and siteEmpty, with nothing inside, becomes a value. The
  // validate="0" on output does not extend to its children, so siteLoose has to ask for itself and
  // is reported.
  auto load = cfgLoad(
      "<config><pa><output validate=\"0\"><siteValue validate=\"0\">on</siteValue>"
      "<siteKey validate=\"0\"><siteEmpty validate=\"0\"/></siteKey><siteLoose>x</siteLoose></output></pa></config>");
  // The loose element asks for no exception: it is outside the grammar.
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>{29203});
  KivoNode value = load->model.resolve(qvString(u"config.pa.output.siteValue"));
  ASSERT_FALSE(value.isNull());
  EXPECT_TRUE(value.IsDerivedFrom(kKivoConfigValue));
  EXPECT_EQ(cfgText(KivoConfigurationValue(static_cast<const qvObjWrap&>(value)).getValue()), "on");
  // The attribute can be read back from the node as a number.
  EXPECT_EQ(KivoConfigurationValue(static_cast<const qvObjWrap&>(value)).getValidate(), 0);
  KivoNode key = load->model.resolve(qvString(u"config.pa.output.siteKey"));
  ASSERT_FALSE(key.isNull());
  EXPECT_TRUE(key.IsDerivedFrom(kKivoConfigKey));
  KivoNode empty = load->model.resolve(qvString(u"config.pa.output.siteKey.siteEmpty"));
  ASSERT_FALSE(empty.isNull());
  EXPECT_TRUE(empty.IsDerivedFrom(kKivoConfigValue));
  // Registered once, whatever the number of loads.
  const size_t registered = KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size();
  cfgLoad("<config><pa><output validate=\"0\"><siteValue validate=\"0\">off</siteValue></output></pa></config>");
  EXPECT_EQ(KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size(), registered);
}

// Element names are case-sensitive, as in the grammar: a name that differs from a grammar
// class only in case is an element the grammar does not know, reported where it stands.
TEST(KivoConfigurationLoad, CaseVariantsOfGrammarNamesAreUnknown) {
  // The first case is the control with the right spelling. In the others the misspelled element is
  // dropped with its whole content, so Pa and Proto give one error each and their children give
  // none. The last case also shows that the pa after a rejected Proto is still loaded.
  const struct {
    const char* xml;
    std::vector<int> errors;
    const char* path;   // a value path
    const char* value;  // what it holds afterwards
  } cases[] = {
      {"<config><quillex><common><uri>a.xml</uri></common></quillex></config>", {}, "config.quillex.common.uri", "a.xml"},
      {"<config><quillex><common><Uri>a.xml</Uri></common></quillex></config>", {29203}, "config.quillex.common.uri", "<none>"},
      {"<config><quillex><common><URI>a.xml</URI></common></quillex></config>", {29203}, "config.quillex.common.uri", "<none>"},
      {"<config><pa><common><log><To>uri</To></log></common></pa></config>", {29203}, "config.pa.common.log.to", "<none>"},
      {"<config><pa><Copies>2</Copies></pa></config>", {29203}, "config.pa.copies", "<none>"},
      {"<config><Pa><copies>2</copies></Pa></config>", {29203}, "config.pa.copies", "<none>"},
      {"<config><quillex><common><data><startnode>x</startnode></data></common></quillex></config>", {29203},
       "config.quillex.common.data.startNode", "<none>"},
      {"<config><Proto><common id=\"c\"/></Proto><pa><copies>3</copies></pa></config>", {29203}, "config.pa.copies", "3"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].xml);
    auto load = cfgLoad(cases[i].xml);
    EXPECT_EQ(cfgErrorIds(load->model), cases[i].errors) << "case " << i;
    EXPECT_EQ(cfgValue(load->model, cases[i].path), cases[i].value) << "case " << i;
  }
  // With validate="0" a case variant is an element of its own, not the grammar's.
  auto load = cfgLoad("<config><pa><output validate=\"0\"><Uri validate=\"0\">a.pdf</Uri></output></pa></config>");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  // Paths are matched by case as well: uri finds nothing although Uri stands in the same place.
  EXPECT_TRUE(load->model.resolve(qvString(u"config.pa.output.uri")).isNull());
  KivoNode own = load->model.resolve(qvString(u"config.pa.output.Uri"));
  ASSERT_FALSE(own.isNull());
  EXPECT_EQ(cfgText(own.getClassName()), "Uri");
  EXPECT_EQ(cfgValue(load->model, "config.pa.output.Uri"), "a.pdf");
}

// Once prototypes are being resolved, a registered name is known to the grammar's class
// table, but an element of it without validate="0" is still checked where it stands.
TEST(KivoConfigurationLoad, RegisteredNameStillCheckedWithoutValidateOff) {
  // This load is needed for its side effects: it registers siteSetting as a value and leaves the
  // process-wide flag at 1, which the next line asserts.
  cfgLoad("<config><pa validate=\"0\"><siteSetting validate=\"0\">a</siteSetting></pa></config>");
  ASSERT_EQ(KivoConfigurationSchema::getResolveProtos(), 1);
  auto load = cfgLoad("<config><pa validate=\"0\"><siteSetting>b</siteSetting></pa></config>");
  // The id is 29219 and not 29203, because siteSetting is a known name by now. Its parent's
  // validate="0" does not cover it.
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>{29219});
  KivoConfigurationSchema::setResolveProtos(0);
  // With the flag off, a registered name cannot be made into a node and the result is null,
  // although its entry is still in the grammar.
  EXPECT_TRUE(KivoConfigurationSchema::getInstance(qvString(u"siteSetting"), load->model, 1).isNull());
  // Grammar classes are made whatever the flag.
  KivoNode copies = KivoConfigurationSchema::getInstance(qvString(u"copies"), load->model, 1);
  ASSERT_FALSE(copies.isNull());
  EXPECT_TRUE(copies.IsDerivedFrom(kKivoConfigValue));
  // The last argument decides whether a DOM element is made along with the node: 1 gives a peer
  // named after the class, 0 leaves the peer null.
  EXPECT_EQ(cfgText(copies.nodeImpl()->getDomPeer().getNodeName()), "copies");
  // The new node belongs to no parent yet; placing it in the tree is up to the caller.
  EXPECT_TRUE(copies.getParent().isNull());
  EXPECT_TRUE(KivoConfigurationSchema::getInstance(qvString(u"copies"), load->model, 0).nodeImpl()->getDomPeer().isNull());
  // Turning the flag on again is enough to make the same name usable, with no new registration.
  KivoConfigurationSchema::setResolveProtos(1);
  KivoNode made = KivoConfigurationSchema::getInstance(qvString(u"siteSetting"), load->model, 1);
  ASSERT_FALSE(made.isNull());
  EXPECT_TRUE(made.IsDerivedFrom(kKivoConfigValue));
  EXPECT_EQ(cfgText(made.nodeImpl()->getDomPeer().getNodeName()), "siteSetting");
}

// Turning validation off admits unknown elements but not unknown attributes, which are reported
// either way and one by one: siteNew, with extra and other, gives two errors. The id on proto is
// refused because proto takes nothing but desc.
TEST(KivoConfigurationLoad, AttributesInBothModes) {
  const struct {
    const char* xml;
    std::vector<int> errors;
  } cases[] = {
      {"<config><quillex><common><data name=\"d\"/></common></quillex></config>", {29226}},
      {"<config><quillex><common><data validate=\"0\" name=\"d\"/></common></quillex></config>", {29226}},
      {"<config><quillex><common><data desc=\"the data\"/></common></quillex></config>", {}},
      {"<config><quillex><common><data validate=\"0\" desc=\"the data\"/></common></quillex></config>", {}},
      {"<config><quillex><common><data validate=\"1\" id=\"d\" useType=\"byVal\"/></common></quillex></config>", {}},
      {"<config><proto id=\"p\"/></config>", {29226}},
      {"<config><pa><siteNew validate=\"0\" extra=\"1\" other=\"2\"/></pa></config>", {29226, 29226}},
  };
  for (const auto& c : cases) {
    auto load = cfgLoad(c.xml);
    EXPECT_EQ(cfgErrorIds(load->model), c.errors) << c.xml;
  }
  // Reported, the attribute stays in the document.
  auto load = cfgLoad(cases[0].xml);
  // The attribute is read from the DOM element behind the model node, as the point is what a saved
  // document would still contain.
  const qvDomNode& data = load->model.resolve(qvString(u"config.quillex.common.data")).nodeImpl()->getDomPeer();
  EXPECT_EQ(cfgText(qvDomElement(static_cast<const qvObjWrap&>(data)).getAttributeNS(qvString(), qvString(u"name"))), "d");
}

// An empty value with validate="0" that names an existing prototype of its class takes
// nothing from the defaults: the prototype answers for it.
TEST(KivoConfigurationLoad, ValueNamingAPrototypeGetsNoDefault) {
  // Here the element is empty like the copies of EmptyValuesAndDefaults, and validate="0" alone
  // would not hold back the default. The use of an existing prototype, #two, does.
  auto load = cfgLoad(
      "<config><proto><copies id=\"two\">2</copies></proto>"
      "<pa><copies validate=\"0\" use=\"#two\" useType=\"byRef\"/></pa></config>");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  KivoNode copies = load->model.resolve(qvString(u"config.pa.copies"));
  ASSERT_FALSE(copies.isNull());
  // No text child was made. A default of 1 stored here would hide the 2 that the prototype holds.
  EXPECT_EQ(copies.getNodes().length(), 0u);
  // Naming no prototype, the same element gets its default.
  auto other = cfgLoad("<config><pa><copies validate=\"0\" use=\"#none\"/></pa></config>");
  EXPECT_EQ(cfgValue(other->model, "config.pa.copies"), "1");
}

// Without a useType, the prototype's content is copied into the section that uses it, so the nodes
// of C can be resolved under quillex although its own common element is empty.
TEST(KivoConfigurationLoad, SectionsTakeTheirPrototype) {
  const char* byVal =
      "<config><proto><common id=\"C\"><data><uri>in.xml</uri><record>2</record></data></common></proto>"
      "<quillex><common use=\"#C\"/></quillex></config>";
  auto load = cfgLoad(byVal);
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  EXPECT_EQ(cfgValue(load->model, "config.quillex.common.data.uri"), "in.xml");
  EXPECT_EQ(cfgValue(load->model, "config.quillex.common.data.record"), "2");
  // By reference the section holds only its own children; the prototype answers the rest.
  auto byRef = cfgLoad(
      "<config><proto><common id=\"C\"><data><uri>in.xml</uri></data></common></proto>"
      "<quillex><common use=\"#C\" useType=\"byRef\"/></quillex></config>");
  EXPECT_EQ(cfgErrorIds(byRef->model), std::vector<int>());
  // With byRef the section keeps a link to its prototype instead of a copy, and the test follows
  // that link back to the id C.
  KivoConfigurationKey common(static_cast<const qvObjWrap&>(byRef->model.resolve(qvString(u"config.quillex.common"))));
  ASSERT_FALSE(common.isNull());
  ASSERT_TRUE(common.hasByRefProto());
  EXPECT_EQ(cfgText(common.getByRefProto().getID()), "C");
}

// The three cases are two sections that refer to each other by reference, one that uses itself by
// value, and two that use each other by value. How many errors come out is left open, but each
// must be 29217 and the load must come to an end.
TEST(KivoConfigurationLoad, PrototypeCyclesAreReported) {
  const char* cases[] = {
      ("<config><proto><common id=\"A\" use=\"#B\" useType=\"byRef\"/><common id=\"B\" use=\"#A\" useType=\"byRef\"/>"
       "</proto><pa><common use=\"#A\" useType=\"byRef\"/></pa></config>"),
      "<config><proto><common id=\"A\" use=\"#A\"/></proto><pa><common use=\"#A\"/></pa></config>",
      "<config><proto><common id=\"A\" use=\"#B\"/><common id=\"B\" use=\"#A\"/></proto><pa><common use=\"#B\"/></pa></config>",
  };
  for (const char* xml : cases) {
    auto load = cfgLoad(xml);
    const std::vector<int> ids = cfgErrorIds(load->model);
    // The loop below would pass on an empty list, so at least one error is demanded first.
    ASSERT_FALSE(ids.empty()) << xml;
    for (int id : ids) EXPECT_EQ(id, 29217) << xml;
  }
}

// A file that makes more prototype copies than a model may hold is a bad file, not a load
// that runs out of memory: the copy past the limit is an error of its own, is taken back,
// and the copy made before it stays.
TEST(KivoConfigurationLoad, PrototypeExpansionIsCapped) {
  // The limit is static and would carry over to later tests. The object reads the old value when
  // it is constructed, so it has to stand before the limit is lowered, and its destructor puts the
  // value back however the test ends.
  struct Limit {
    uint64_t before = KivoProtoableNodeImpl::getProtoNodeLimit();
    ~Limit() { KivoProtoableNodeImpl::setProtoNodeLimit(before); }
  } restore;
  // One copy of C brings a data, 20 excludeNS and their 20 texts, 41 nodes in all. The copy for pa
  // fits under 50; the one for quillex would bring the total to 82.
  KivoProtoableNodeImpl::setProtoNodeLimit(50);
  std::string xml = "<config><proto><common id=\"C\"><data>";
  for (int i = 0; i < 20; ++i) xml += "<excludeNS>n</excludeNS>";
  xml += "</data></common></proto><pa><common use=\"#C\"/></pa><quillex><common use=\"#C\"/></quillex></config>";
  auto load = cfgLoad(xml);
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>{29201});
  // A high index checks that the first copy is complete and was not cut short near the limit.
  EXPECT_EQ(cfgValue(load->model, "config.pa.common.data.excludeNS[19]"), "n");
  // The second copy leaves not even its data element, so a section is never left half filled.
  EXPECT_TRUE(load->model.resolve(qvString(u"config.quillex.common.data")).isNull());
}

// Nesting as deep as the DOM library lets a document go loads without recursion.
TEST(KivoConfigurationLoad, DeepDocumentLoads) {
  // Each level asks for validate="0" itself, as the exemption is not inherited. A deep element
  // contains another element and so becomes a key; deepLeaf holds text and becomes a value.
  std::string xml = "<config><pa validate=\"0\">";
  const int depth = 4000;
  for (int i = 0; i < depth; ++i) xml += "<deep validate=\"0\">";
  xml += "<deepLeaf validate=\"0\">x</deepLeaf>";
  for (int i = 0; i < depth; ++i) xml += "</deep>";
  xml += "</pa></config>";
  auto load = cfgLoad(xml);
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  KivoNode at = load->model.resolve(qvString(u"config.pa"));
  int levels = 0;
  // Walks down the single chain of children. The test for a key stops it at deepLeaf, which has a
  // text child of its own that must not be entered.
  while (!at.isNull() && at.getNodes().length() > 0 && at.IsDerivedFrom(kKivoConfigKey)) {
    // item counts from 1, so this is the first and sole child.
    at = at.getNodes().item(1);
    ++levels;
  }
  // 4000 steps from pa reach the innermost deep and one more reaches deepLeaf, which makes 4001.
  EXPECT_EQ(levels, depth + 1);
  EXPECT_EQ(cfgText(KivoConfigurationValue(static_cast<const qvObjWrap&>(at)).getValue()), "x");
}

// Both config and proto are names the grammar knows, so they are reported as misplaced and not as
// unknown. Even validate="0" does not let them in under pa.
TEST(KivoConfigurationLoad, ModelInsideTheModelIsRefused) {
  const char* cases[] = {"<config><pa><config/></pa></config>", "<config><pa validate=\"0\"><config validate=\"0\"/></pa></config>",
                         "<config><pa><proto validate=\"0\"/></pa></config>"};
  for (const char* xml : cases) {
    auto load = cfgLoad(xml);
    EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>{29219}) << xml;
  }
}

// Written as plain text, a<b would not be well-formed. The value holds the content of the section
// without its markers.
TEST(KivoConfigurationLoad, CdataIsText) {
  auto load = cfgLoad("<config><pa><destination><![CDATA[a<b]]></destination></pa></config>");
  EXPECT_EQ(cfgErrorIds(load->model), std::vector<int>());
  EXPECT_EQ(cfgValue(load->model, "config.pa.destination"), "a<b");
}

// The grammar is process-wide: names registered from several threads at once are each
// registered once. (Plain texts and documents belong to one thread; the names here are
// texts made for sharing.)
TEST(KivoConfigurationSchema, RegistrationFromSeveralThreads) {
  // Other tests in the same process may have added names already, so the result is measured
  // against this count.
  const auto before = KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size();
  constexpr int kThreads = 4, kNames = 25;
  // The list is filled before the first thread starts and is just read afterwards; the threads
  // hold it by reference, so it has to live until they are joined.
  std::vector<qvThreadSafeString> names;
  for (int i = 0; i < kNames; ++i) names.emplace_back(("threadName" + std::to_string(i)).c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &names] {
      // The threads start at names 0, 7, 14 and 21, so they meet on the same names at different
      // times. The kind follows i and not the name: thread 0 asks for name 7 as a key, thread 1 as
      // a value. Whichever registers first decides, so the kind is not checked below.
      for (int round = 0; round < 4; ++round)
        for (int i = 0; i < kNames; ++i)
          KivoConfigurationSchema::addNewNodeElement(names[(i + t * 7) % kNames], i % 2 ? kKivoConfigKey : kKivoConfigValue);
    });
  for (std::thread& t : threads) t.join();
  // Read after the joins, so no registration is still running.
  const std::vector<KivoConfigurationElement> added = KivoConfigurationSchema::getConfigurationSchema().addedGrammar();
  // 400 calls, from 4 threads with 4 rounds of 25 names each, must leave exactly 25 new entries.
  ASSERT_EQ(added.size(), before + kNames);
  for (int i = 0; i < kNames; ++i) {
    int count = 0;
    // The comparison adds 0 or 1. Counting each name also catches a duplicate that a missing name
    // would balance in the total.
    for (const KivoConfigurationElement& e : added) count += e.getClassName().CompareCase(names[i]) == 0;
    EXPECT_EQ(count, 1) << i;
  }
}

}  // namespace
