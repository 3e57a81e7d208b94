// The configuration model as its users see it: finding it in an application model, values
// read and written, script functions, handle kinds, the factory and saving.
#include <gtest/gtest.h>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/formsvc/configuration/config_schema.h"
#include "lib/formsvc/configuration/tests/config_fixture.h"

namespace {

// A macro and not a constant, so that it can be joined to neighbouring string literals at compile
// time, as in the xmlns text of the identity test.
#define KCI "http://ns.vorlane.com/schema/kci/1.0/"

// Two config elements stand side by side, and the lookup gives the later one: copies reads 2, not
// 1.
TEST(KivoConfigurationModel, LastConfigChildIsTheModel) {
  auto load = cfgLoad("<kivo><config><pa><copies>1</copies></pa></config><config><pa><copies>2</copies></pa></config></kivo>");
  ASSERT_FALSE(load->model.isNull());
  EXPECT_EQ(cfgValue(load->model, "config.pa.copies"), "2");
  // Both models stay in the application model. The earlier one is passed over by the lookup, not
  // removed.
  EXPECT_EQ(load->app.getNodes().length(), 2u);
  // An application model without a configuration and a null application model both give a null
  // result, so callers test isNull() and need no handler.
  KivoAppModel empty;
  EXPECT_TRUE(KivoConfigurationModel::getConfigurationModel(empty).isNull());
  EXPECT_TRUE(KivoConfigurationModel::getConfigurationModel(KivoAppModel(qvObjWrap())).isNull());
}

TEST(KivoConfigurationModel, IdentityAndNamespace) {
  auto load = cfgLoad("<config xmlns=\"" KCI "\"><pa/></config>");
  KivoConfigurationModel& m = load->model;
  EXPECT_EQ(cfgText(KivoConfigurationModel::configurationNS()), KCI);
  EXPECT_EQ(cfgText(m.getNS()), KCI);
  EXPECT_EQ(m.getObjPtr()->Type(), 0x8000);
  EXPECT_EQ(cfgText(m.getClassName()), "config");
  EXPECT_EQ(cfgText(m.configImpl()->shortCutName()), "$config");
  EXPECT_EQ(&m.configImpl()->getSchema(), &KivoConfigurationSchema::getConfigurationSchema());
  // The name asked for comes back unchanged, although "anything" is no class of the schema.
  EXPECT_EQ(cfgText(m.configImpl()->getDefaultLeafClassName(1, qvString(u"anything"))), "anything");
  // The count pins the size of the class table, so adding or removing a configuration class means
  // changing this number too.
  EXPECT_EQ(m.getClassNames().length(), 62u);
  EXPECT_TRUE(m.configImpl()->getContext().IsNull());
}

// The typed handles check the object they are given: another kind raises 16985, while null is
// accepted and gives a null handle. That lets a failed lookup be wrapped first and tested
// afterwards.
TEST(KivoConfigurationModel, HandlesTakeOnlyTheirKind) {
  auto load = cfgLoad("<config><pa><copies>2</copies></pa></config>");
  KivoNode pa = load->model.resolve(qvString(u"config.pa"));
  KivoNode copies = load->model.resolve(qvString(u"config.pa.copies"));
  // The braces matter. With round brackets the line would declare a function named v taking a
  // parameter pa, and no constructor would run.
  EXPECT_EQ(cfgRaised([&] { KivoConfigurationValue v{qvObjWrap(pa)}; }), 16985);
  EXPECT_EQ(cfgRaised([&] { KivoConfigurationKey k{qvObjWrap(copies)}; }), 16985);
  EXPECT_EQ(cfgRaised([&] { KivoConfigurationModel m{qvObjWrap(pa)}; }), 16985);
  // An object that is no node at all, a boxed string, is refused with the same number as a node of
  // the wrong kind.
  EXPECT_EQ(cfgRaised([&] { KivoConfigurationValue v{qvObjWrap(qvStr(qvString(u"x")))}; }), 16985);
  EXPECT_TRUE(KivoConfigurationValue(qvObjWrap()).isNull());
  EXPECT_TRUE(KivoConfigurationKey(qvObjWrap()).isNull());
  EXPECT_TRUE(KivoConfigurationModel(qvObjWrap()).isNull());
  EXPECT_EQ(KivoConfigurationKey(static_cast<const qvObjWrap&>(pa)).getObjPtr()->Type(), 0x8001);
  EXPECT_EQ(KivoConfigurationValue(static_cast<const qvObjWrap&>(copies)).getObjPtr()->Type(), 0x8002);
  EXPECT_EQ(cfgText(pa.getName()), "pa");
  EXPECT_TRUE(pa.isContainer());
  EXPECT_FALSE(copies.isContainer());
}

// What setValue does depends on how many texts the value holds: with none it makes one, with one
// it replaces that text, and with two it leaves them alone.
TEST(KivoConfigurationValue, SetValue) {
  auto load = cfgLoad("<config><pa><output><uri/><format>pdf</format></output><destination>a<!--b-->c</destination></pa></config>");
  KivoConfigurationValue uri(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.output.uri"))));
  uri.setValue(qvString(u"out.pdf"));
  EXPECT_EQ(cfgText(uri.getValue()), "out.pdf");
  // The uri element started empty, so this single child is the text node made by setValue.
  EXPECT_EQ(uri.getNodes().length(), 1u);
  KivoConfigurationValue format(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.output.format"))));
  format.setValue(qvString(u"ps"));
  EXPECT_EQ(cfgText(format.getValue()), "ps");
  EXPECT_EQ(format.getNodes().length(), 1u);
  // Two texts: nothing changes, and the last one is the value.
  KivoConfigurationValue destination(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.destination"))));
  // The comment inside destination splits its content, so "a" and "c" are two separate text nodes.
  // The rest of the case depends on that.
  ASSERT_EQ(destination.getNodes().length(), 2u);
  destination.setValue(qvString(u"z"));
  EXPECT_EQ(cfgText(destination.getValue()), "c");
  // The document follows.
  const std::string path = cfgTempPath("setvalue.kci");
  cfgSave(load->model, path);
  EXPECT_EQ(cfgRun("xmllint --noout " + path).second, 0);
  // The query goes by local-name() because a plain element name in XPath matches only elements in
  // no namespace, and the saved file puts its elements in one.
  EXPECT_EQ(cfgRun("xmllint --xpath \"string(//*[local-name()='uri'])\" " + path).first, "out.pdf");
  EXPECT_EQ(cfgRun("xmllint --xpath \"string(//*[local-name()='format'])\" " + path).first, "ps");
}

// The script property "value" reads and writes the same text as getValue and setValue. The checks
// build on each other: 2 becomes 5, then 6.
TEST(KivoConfigurationValue, ValueScriptProperty) {
  auto load = cfgLoad("<config><pa><copies>2</copies><destination>pdf</destination></pa></config>");
  KivoConfigurationValue copies(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.copies"))));
  EXPECT_EQ(cfgText(copies.getScriptProperty(qvString(u"value")).getString()), "2");
  KivoArg five;
  five.setString(qvString(u"5"));
  copies.setScriptProperty(qvString(u"value"), five);
  EXPECT_EQ(cfgText(copies.getValue()), "5");
  // An empty name with a text sets the text too.
  KivoArg six;
  six.setString(qvString(u"6"));
  copies.setScriptProperty(qvString(), six);
  EXPECT_EQ(cfgText(copies.getValue()), "6");
  // "Value" is not "value".
  EXPECT_NE(cfgRaised([&] { copies.getScriptProperty(qvString(u"Value")); }), 0);
  // An empty name with an object puts that node in the value's place.
  KivoNode made = load->model.createNode(qvString(u"collation"), qvString());
  // createNode gives a node that is not yet in the tree, so it can be filled with "sorted" before
  // it takes the place of destination.
  ASSERT_FALSE(made.isNull());
  KivoConfigurationValue(static_cast<const qvObjWrap&>(made)).setValue(qvString(u"sorted"));
  KivoArg object;
  object.setObject(made);
  KivoConfigurationValue destination(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa.destination"))));
  destination.setScriptProperty(qvString(), object);
  EXPECT_EQ(cfgValue(load->model, "config.pa.destination"), "<none>");
  EXPECT_EQ(cfgValue(load->model, "config.pa.collation"), "sorted");
  KivoNodeList kids = load->model.resolve(qvString(u"config.pa")).getNodes();
  // Still two children, with collation at position 2 where destination stood: the node was
  // exchanged, not added at the end.
  ASSERT_EQ(kids.length(), 2u);
  EXPECT_EQ(cfgText(kids.item(2).getClassName()), "collation");
}

TEST(KivoConfigurationModel, ScriptFunctions) {
  auto load = cfgLoad("<config><pa/></config>");
  KivoArg args[2];
  args[0].setString(qvString(u"copies"));
  args[1].setString(qvString(u"ignored"));
  // The second argument is optional and, in this call, makes no difference to the class or the
  // element name.
  for (unsigned count : {1u, 2u}) {
    KivoArg made = load->model.invokeFunction(qvString(u"createNode"), args, count);
    KivoNode node(static_cast<const qvObjWrap&>(made.getObject()));
    ASSERT_FALSE(node.isNull()) << count;
    EXPECT_EQ(cfgText(node.getClassName()), "copies");
    EXPECT_EQ(cfgText(node.nodeImpl()->getDomPeer().getNodeName()), "copies");
  }
  args[0].setString(qvString(u"nothing"));
  // A class name the schema does not know gives a null object, whereas a wrong number of arguments
  // raises 29193.
  EXPECT_TRUE(load->model.invokeFunction(qvString(u"createNode"), args, 1).getObject().isNull());
  EXPECT_EQ(cfgRaised([&] { load->model.invokeFunction(qvString(u"createNode"), args, 0); }), 29193);
  // The array holds only two entries, so the count must be refused before a third argument is
  // read.
  EXPECT_EQ(cfgRaised([&] { load->model.invokeFunction(qvString(u"createNode"), args, 3); }), 29193);
  KivoArg app;
  app.setObject(load->app);
  KivoArg found = load->model.invokeFunction(qvString(u"getConfigurationModel"), &app, 1);
  // The script function hands back the very model object that is already loaded, not a copy of it.
  EXPECT_EQ(found.getObject().getObjPtr(), load->model.getObjPtr());
  EXPECT_EQ(cfgRaised([&] { load->model.invokeFunction(qvString(u"getConfigurationModel"), args, 2); }), 29193);
}

// The two proto sections stand on either side of pa, and both are collected, wherever they come
// among the children.
TEST(KivoConfigurationModel, Protos) {
  auto load = cfgLoad("<config><proto><common id=\"a\"/></proto><pa/><proto desc=\"more\"><copies id=\"b\">2</copies></proto></config>");
  qvObjArrayList protos = load->model.configImpl()->getProtos();
  ASSERT_EQ(protos.size(), 2u);
  // This list counts from 0, unlike KivoNodeList, which the other tests read from 1.
  for (uint32_t i = 0; i < protos.size(); ++i) EXPECT_EQ(protos.get(i).getObjPtr()->Type(), KivoProtoImpl::kTypeId);
}

TEST(KivoConfigurationKey, AppendTakesKeysAndValuesOnly) {
  auto load = cfgLoad("<config><pa/></config>");
  KivoConfigurationKey pa(static_cast<const qvObjWrap&>(load->model.resolve(qvString(u"config.pa"))));
  KivoNode text = load->model.createNode(Kivo::textNodeTag(), qvString());
  // A text node is turned away quietly: nothing is raised and the key stays empty.
  pa.appendNode(text, 1);
  EXPECT_EQ(pa.getNodes().length(), 0u);
  // The child's own flag decides: a value the grammar refuses here goes in when cleared.
  KivoNode uri = load->model.createNode(qvString(u"uri"), qvString());
  // The grammar has no uri directly below pa, so the append raises 29219. The count of 1 after the
  // second attempt also shows that the refused one left nothing behind.
  EXPECT_EQ(cfgRaised([&] { pa.appendNode(uri, 0); }), 29219);
  KivoConfigurationValue(static_cast<const qvObjWrap&>(uri)).setValidate(0);
  pa.appendNode(uri, 1);
  EXPECT_EQ(pa.getNodes().length(), 1u);
  // Copies keep the flag.
  KivoNode copy = uri.clone(1);
  EXPECT_EQ(KivoConfigurationValue(static_cast<const qvObjWrap&>(copy)).getValidate(), 0);
}

// The factory is driven by hand in the order a model is built: make the element under a root,
// check that it is recognised, then make the model from it. The context and messenger given to the
// factory must arrive in the model.
TEST(KivoConfigurationModelFactory, RecognisesAndMakesConfig) {
  qvMessenger messenger;
  KivoConfigurationModelFactory factory(messenger, qvString(u"config.quillex.common"));
  EXPECT_EQ(factory.factoryImpl()->Type(), 0x8003);
  EXPECT_EQ(cfgText(factory.rootName()), "config");
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement top = doc.createElementNS(qvString(), qvString(u"kivo"));
  doc.appendChild(top);
  // createDOM takes its parent by non-const reference to qvDomNode, so the element is first copied
  // into a variable of exactly that type.
  qvDomNode top_node = top;
  qvDomNode made = factory.createDOM(top_node);
  EXPECT_EQ(cfgText(made.getNodeName()), "config");
  // The parent was made in no namespace, and the new config element has none either.
  EXPECT_TRUE(made.getNameSpaceURI().IsEmpty());
  EXPECT_TRUE(made.getParentNode() == top);
  EXPECT_TRUE(factory.isRootNode(made));
  KivoNode none;
  KivoConfigurationModel model(qvObjWrap(factory.newModel(none, made)));
  EXPECT_EQ(cfgText(model.configImpl()->getContext()), "config.quillex.common");
  EXPECT_TRUE(model.configImpl()->getMessenger() == messenger);
  // A new application model made from the factory holds an empty configuration.
  KivoAppModel app;
  // The factory has to be added before newDOM, which makes the configuration element through it.
  app.addFactory(factory);
  app.newDOM();
  EXPECT_FALSE(KivoConfigurationModel::getConfigurationModel(app).isNull());
}

// Each built-in text is saved, checked by xmllint from outside and loaded again, so the test
// covers both writing and reading back.
TEST(KivoConfigurationModel, SavedDocumentDeclaresTheNamespace) {
  for (const char* name : {"import_builtin.kci", "agent_base_builtin.kci"}) {
    auto load = cfgLoad(cfgFixture(name));
    const std::string path = cfgTempPath(std::string("saved_") + name);
    cfgSave(load->model, path);
    EXPECT_EQ(cfgRun("xmllint --noout " + path).second, 0) << name;
    // The path picks the first child of the document's root element, since the namespace is
    // expected on that child.
    EXPECT_EQ(cfgRun("xmllint --xpath \"namespace-uri(/*/*[1])\" " + path).first, KCI) << name;
    // Loaded again it gives the same settings: the defaults written are read back.
    auto again = cfgLoad(cfgReadFile(path));
    EXPECT_EQ(cfgValue(again->model, "config.pa.copies"), "1") << name;
    // The comparison is with the first load and not with an empty list: saving must neither add
    // errors nor lose them.
    EXPECT_EQ(cfgErrorIds(again->model), cfgErrorIds(load->model)) << name;
  }
}

}  // namespace
