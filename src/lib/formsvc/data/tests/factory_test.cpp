// The data schema and the data model factory: options and their errors, what a new model
// takes from them, root names and nodes, the skeleton, class names and instances.
#include <gtest/gtest.h>

#include "lib/core/qvobjimpl.h"
#include "lib/forms/kivo.h"
#include "lib/formsvc/data/tests/data_fixture.h"

namespace {

// Each row sets one option on a fresh factory, so no row sees the settings of another.
TEST(DataFactory, OptionTable) {
  // An option name may carry a root name and an underscore in front, as in data_window or
  // datasets_window. Any other prefix raises 29205, even an empty one or Data with a capital, and
  // so does data_record_x. A proper prefix with an unknown option raises 29204, and a known option
  // with a bad value raises 29210. One number sets both sides of the window, so 3 gives 3 and 3;
  // two numbers set before and after. The largest accepted number is 4294967295, and one more is
  // refused.
  struct Case {
    const char* name;
    const char* value;
    uint16_t raised;
    uint32_t before, after;  // the window afterwards, when no error
  } cases[] = {
      {"data_window", "3", 0, 3, 3},
      {"window", "2,5", 0, 2, 5},
      {"datasets_window", "0,4294967295", 0, 0, UINT32_MAX},
      {"window", "1,2,3", 29210, 0, 0},
      {"window", "", 29210, 0, 0},
      {"window", "x", 29210, 0, 0},
      {"window", "2,x", 29210, 0, 0},
      {"window", "2,", 29210, 0, 0},
      {"window", "4294967296", 29210, 0, 0},
      {"window", "-1", 29210, 0, 0},
      {"template_record", "2", 29205, 0, 0},
      {"_record", "2", 29205, 0, 0},
      {"Data_flatten", "1", 29205, 0, 0},
      {"data_record_x", "1", 29205, 0, 0},
      {"data_colour", "red", 29204, 0, 0},
      {"attributes", "sometimes", 29210, 0, 0},
      {"startNode", "order.item", 29210, 0, 0},
      {"startNode", "kivosom(order", 29210, 0, 0},
      {"startNode", "kivosom(order.item[2])", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    KivoDataModelFactory factory;
    EXPECT_EQ(dataRaised([&] { factory.setOption(qvString(c.name), qvString(c.value), 0); }), c.raised);
    if (!c.raised) {
      // The start node row passes through here too and shows that its option leaves the window at
      // 0 and 0.
      EXPECT_EQ(factory.dataFactoryImpl()->windowBefore(), c.before);
      EXPECT_EQ(factory.dataFactoryImpl()->windowAfter(), c.after);
    }
  }
}

TEST(DataFactory, ModelsTakeTheOptions) {
  // The start node path and the record option, seen through what the model loads.
  auto start = dataLoad("<order><item><a>1</a></item><item><a>2</a></item></order>", 0, {{"startNode", "kivosom(order.item[2])"}});
  // Only the second item is loaded, and as the start node it becomes the single record.
  EXPECT_EQ(dataWalk(start->model), "#1 item: a=2;|");
  // Levels count from 1 at the top element, so all is level 1 and the two r elements at level 2
  // are the records.
  auto level = dataLoad("<all><r><a>1</a></r><r><a>2</a></r></all>", 0, {{"record", "2"}});
  EXPECT_EQ(dataWalk(level->model), "#1 r: a=1;|#2 r: a=2;|");
  // Chosen by name, r is the only record; x lies at the same depth but is passed over.
  auto named = dataLoad("<all><x><a>0</a></x><r><a>1</a></r></all>", 0, {{"record", "r"}});
  EXPECT_EQ(dataWalk(named->model), "#1 r: a=1;|");
}

TEST(DataFactory, EmptyNameResetsEveryOption) {
  KivoDataModelFactory factory;
  factory.setOption(qvString(u"window"), qvString(u"2,3"), 0);
  factory.attributesAreValues(1);
  // The reset also covers the attribute setting, which was made through its own method and not
  // through setOption.
  factory.setOption(qvString(), qvString(), 0);
  EXPECT_EQ(factory.attributesAreValues(), 0);
  EXPECT_EQ(factory.dataFactoryImpl()->windowAfter(), 0u);
  EXPECT_FALSE(factory.dataFactoryImpl()->option(KivoDataModelFactoryImpl::kWindow).isSet());
}

// The call with an argument sets the flag and the call without one reads it; a new factory starts
// at 0.
TEST(DataFactory, AttributesAreValues) {
  KivoDataModelFactory factory;
  EXPECT_EQ(factory.attributesAreValues(), 0);
  factory.attributesAreValues(1);
  EXPECT_EQ(factory.attributesAreValues(), 1);
  factory.attributesAreValues(0);
  EXPECT_EQ(factory.attributesAreValues(), 0);
}

TEST(DataFactory, RootNamesAndNodes) {
  KivoDataModelFactory factory;
  KivoDataModelFactoryImpl* f = factory.dataFactoryImpl();
  EXPECT_TRUE(f->isRootName(qvString(u"data")));
  EXPECT_TRUE(f->isRootName(qvString(u"datasets")));
  EXPECT_FALSE(f->isRootName(qvString(u"Data")));
  // Two root names are recognised, but rootName gives only data, the one the application's factory
  // list is checked by.
  EXPECT_EQ(dataText(factory.rootName()), "data");
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement top = doc.createElementNS(qvString(), qvString(u"kivo"));
  doc.appendChild(top);
  qvDomElement other = doc.createElementNS(qvString(), qvString(u"config"));
  top.appendChild(other);
  // The config element shares its parent with the datasets element created next, yet only the
  // latter and the parent itself count as root nodes.
  EXPECT_FALSE(f->isRootNode(other));
  qvDomNode datasets = factory.createDOM(top);
  EXPECT_TRUE(f->isRootNode(datasets));
  EXPECT_TRUE(f->isRootNode(top));
  EXPECT_EQ(dataText(datasets.getNodeName()), "kivo:datasets");
  qvDomElement data(static_cast<const qvObjWrap&>(datasets.getFirstChild()));
  EXPECT_EQ(dataText(data.getNodeName()), "kivo:data");
  // The marker makes the new, still empty element a group; an ordinary element without content
  // would load as a value.
  EXPECT_EQ(dataText(data.getAttributeNS(KivoDataModel::dataNS(), qvString(u"dataNode"))), "dataGroup");
}

TEST(DataFactory, SchemaClassNamesAndInstances) {
  qvObjArrayList names = KivoDataSchema::getDataClassNames();
  std::string listed;
  for (uint32_t i = 0; i < names.size(); ++i) listed += dataText(qvStr(names.get(i)).String()) + " ";
  // The schema lists its names alphabetically and counts from 0. The model's own list further down
  // counts from 1 and has another order: model, value, group.
  EXPECT_EQ(listed, "dataGroup dataModel dataValue ");
  auto load = dataLoad("<r><a>1</a></r>", 0);
  // The last argument decides whether the node gets a DOM element. With 1 the element bears the
  // class name and no namespace; with 0 the node has no peer.
  KivoNode g = KivoDataSchema::getInstance(qvString(u"dataGroup"), load->model, 1);
  EXPECT_EQ(dataText(g.getClassName()), "dataGroup");
  const qvDomNode e = g.nodeImpl()->getDomPeer();
  EXPECT_EQ(dataText(e.getNodeName()), "dataGroup");
  EXPECT_TRUE(e.getNameSpaceURI().IsEmpty());
  EXPECT_TRUE(KivoDataSchema::getInstance(qvString(u"dataValue"), load->model, 0).nodeImpl()->getDomPeer().isNull());
  EXPECT_EQ(dataRaised([&] { KivoDataSchema::getInstance(qvString(u"field"), load->model, 1); }), 29203);
  KivoStringList classes = load->model.getClassNames();
  EXPECT_EQ(dataText(classes.item(1)) + dataText(classes.item(2)) + dataText(classes.item(3)), "dataModeldataValuedataGroup");
  // The schema is a single shared object, so two calls return the same address.
  EXPECT_EQ(&KivoDataSchema::getDataSchema(), &KivoDataSchema::getDataSchema());
}

TEST(DataFactory, HandlesCheckTheirKind) {
  auto load = dataLoad("<r><a>1</a></r>", 0);
  KivoNode a = load->model.getAliasNode().resolve(qvString(u"r.a"));
  KivoNode r = load->model.getAliasNode().resolve(qvString(u"r"));
  // The check happens when the handle is built, so a wrong cast fails here and not at a later
  // call.
  EXPECT_EQ(dataRaised([&] { KivoDataGroup g(static_cast<const qvObjWrap&>(a)); }), 16985);
  EXPECT_EQ(dataRaised([&] { KivoDataValue v(static_cast<const qvObjWrap&>(r)); }), 16985);
  EXPECT_EQ(dataRaised([&] { KivoDataModel m(static_cast<const qvObjWrap&>(r)); }), 16985);
  EXPECT_EQ(dataRaised([&] { KivoDataWindow w(static_cast<const qvObjWrap&>(r)); }), 16985);
  // An empty wrapper passes the check and gives a null handle.
  EXPECT_TRUE(KivoDataGroup(qvObjWrap()).isNull());
  // Two windows made by default are distinct and compare unequal.
  EXPECT_NE(KivoDataWindow(), KivoDataWindow());
}

}  // namespace
