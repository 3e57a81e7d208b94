// The model base: generic loading with its white-space rule, models claimed by factories,
// short cuts and alias nodes, option routing, listeners and event dispatch, the script
// names of models, and factories and events.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

// Records the options it is given; makes its root element on demand.
class RecordingFactory : public KivoModelFactoryImpl {
 public:
  RecordingFactory(const char* root, const char* shortCut, std::string* log)
      : KivoModelFactoryImpl(Kivo::dataModel(), kivoQ(root), kivoQ(shortCut)), log_(log) {}
  // This form takes the caller's messenger and leaves log_ null, so setOption must not be called
  // on a factory made with it.
  RecordingFactory(const char* root, const qvMessenger& messenger)
      : KivoModelFactoryImpl(Kivo::dataModel(), kivoQ(root), kivoQ("$x"), messenger) {}
  // The new element goes at the end of the parent, which must be a node that has an owner
  // document.
  qvDomNode createDOM(qvDomNode& parent) override {
    qvDomElement e = parent.getOwnerDocument().createElementNS(qvString(), rootName());
    parent.appendChild(e);
    return e;
  }
  // The option name arrives whole, prefix included, and the flag follows the value directly:
  // "data:data_record=v1" is value "v" with flag 1.
  void setOption(const qvString& name, const qvString& value, int flag) override {
    *log_ += kivoText(rootName()) + ":" + kivoText(name) + "=" + kivoText(value) + std::to_string(flag);
  }

 private:
  std::string* log_ = nullptr;
};

// Stands where the application model stands: the top of the tree, holding the factories.
class TopModel : public KivoModelImpl {
 public:
  static constexpr uint16_t kAppModelType = 0x7087;
  explicit TopModel(const qvDomNode& element) : KivoModelImpl(nullptr, element, Kivo::nodeTag(), kivoQ("app"), kivoQ("$app")) {}
  // Answers to kAppModelType besides the types of the base, so code that asks for that type takes
  // this model for the application model.
  int IsDerivedFrom(uint16_t t) const override { return t == kAppModelType || KivoModelImpl::IsDerivedFrom(t); }
  // Returned by reference: the models below hand out this same storage, not a copy, which the
  // loading test checks by address.
  qvStorage<KivoModelFactory>& factories() override { return factories_; }

 private:
  qvStorage<KivoModelFactory> factories_{4};
};

// One application for a test. The factories point at log, which is declared first and therefore
// destroyed last, after the models and factories that may still use it. Because of that pointer, a
// copied App would still log into the original.
struct App {
  std::string log;
  qvDomDocument doc;
  KivoModel top;
  TopModel* impl = nullptr;

  explicit App(const char* xml) {
    qvFixedMemoryStreamFile in(xml);
    doc = qvDomDocument::load(in, 0);
    // impl is a plain pointer for calls the handle does not offer; it is usable as long as top
    // holds the model.
    impl = new TopModel(doc.getDocumentElement());
    top = KivoModel(impl);
    // Both factories must be in place before loadChildren runs, since loading asks them which
    // elements are models. The order counts too: tests reach config as index 0 and data as index
    // 1, and createDOM adds their elements in this order.
    impl->factories().Append(KivoModelFactory(new RecordingFactory("config", "$config", &log)));
    impl->factories().Append(KivoModelFactory(new RecordingFactory("data", "$data", &log)));
    impl->loadChildren(doc, qvString());
  }
};

// The tree below a node as "name[children]" with text nodes as their text in quotes.
std::string shape(const KivoNode& n) {
  // Recursive: a text node ends the descent and gives its text in quotes, a childless node gives
  // its bare name, and others list their children, as in "b[' x ']". The quotes make white space
  // visible in the expected strings.
  std::string out;
  const qvDomNode& peer = n.nodeImpl()->getDomPeer();
  if (peer.getNodeType() == qvDomNode::TEXT_NODE) return "'" + kivoText(peer.getNodeValue()) + "'";
  out = kivoText(n.getName());
  KivoNodeList kids = n.getNodes();
  if (kids.length() == 0) return out;
  out += "[";
  for (unsigned i = 1; i <= kids.length(); ++i) out += (i > 1 ? "," : "") + shape(kids[i]);
  return out + "]";
}

// The white space differs on purpose: line breaks with indentation inside <data>, single blanks
// beside other nodes inside <other>, and blanks within the text of <b>.
const char* const kApp =
    "<app><data>\n    <a/>\n    <b> x </b>\n  </data><other> <!--c--><?pi x?><c/> text <d/></other></app>";

TEST(KivoModels, GenericLoadingAndModelsOfFactories) {
  App app(kApp);
  // The indentation in <data> makes no nodes, but the lone blank in <other> does, and text that is
  // not blank keeps its outer blanks. The comment and the instruction leave nothing behind.
  EXPECT_EQ(shape(app.top), "app[data[a,b[' x ']],other[' ',c,' text ',d]]");
  KivoModel data(app.top[1]);
  // SharesImpl asks for the same string object, not merely equal text: the class name must be the
  // vocabulary constant itself.
  EXPECT_TRUE(data.getClassName().SharesImpl(Kivo::dataModel()));
  EXPECT_EQ(kivoText(data.getImpl()->shortCutName()), "$data");
  EXPECT_EQ(data.getImpl()->getRootModel(), app.top);
  // A model reports through the messenger of the factory that made it. Each factory here has its
  // own, so the messenger of config must differ.
  EXPECT_EQ(data.getImpl()->getMessenger(), app.impl->factories()[1].factoryImpl()->getMessenger());
  EXPECT_NE(data.getImpl()->getMessenger(), app.impl->factories()[0].factoryImpl()->getMessenger());
  // Nodes of a generic load belong to no model of their own.
  EXPECT_TRUE(app.top[2][2].getModel().isNull());
  EXPECT_EQ(&data.getImpl()->factories(), &app.impl->factories());
}

// The rows depend on their order, since they share one data model. The third row points its alias
// at <a>, so "$data" then finds <a>, and the fourth sets the alias back to the model itself. Names
// are matched with their case, and an unknown name gives a null node.
TEST(KivoModels, ShortCutsAndAliasNodes) {
  App app(kApp);
  KivoModel data(app.top[1]);
  const struct {
    const char* name;
    std::function<void()> setUp;
    KivoNode expected;
  } cases[] = {
      {"$app", [] {}, app.top},
      {"$data", [] {}, data},
      {"$data", [&] { data.setAliasNode(data[1]); }, data[1]},
      {"$data", [&] { data.setAliasNode(data); }, data},
      {"$none", [] {}, KivoNode()},
      {"$Data", [] {}, KivoNode()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    EXPECT_EQ(KivoModel::lookupShortCut(app.top, kivoQ(c.name)), c.expected);
  }
  EXPECT_EQ(data.getAliasNode(), data);
}

// The prefix ends at the first underscore, so "config_a_b" goes to config. A name without an
// underscore raises 29207; an empty prefix, or one that matches no factory's root name exactly,
// raises 29204, and nothing is logged.
TEST(KivoModels, OptionNamesGoToTheFactoryOfTheirPrefix) {
  const struct {
    const char* name;
    uint16_t error;
    const char* log;
  } cases[] = {
      {"data_record", 0, "data:data_record=v1"},
      {"config_a_b", 0, "config:config_a_b=v1"},
      {"datarecord", 29207, ""},
      {"_record", 29204, ""},
      {"kfd_record", 29204, ""},
      {"Data_record", 29204, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each row, so the log holds only what that row's option wrote.
    App app(kApp);
    EXPECT_EQ(kivoRaised([&] { app.impl->setOption(kivoQ(c.name), kivoQ("v"), 1); }).id, c.error);
    EXPECT_EQ(app.log, c.log);
  }
}

struct Recorder : KivoEventListener {
  std::string tag;
  std::string* log;
  std::function<void(const KivoModelEvent&)> also;
  Recorder(const char* t, std::string* l) : tag(t), log(l) {}
  // The entry is logged before the extra action runs, so an event shows in the log even when the
  // action raises.
  void handleKivoModelEvent(const KivoModelEvent& e) override {
    *log += tag + ":" + kivoText(e.getName()) + " ";
    if (also) also(e);
  }
};

// Each row adds its listeners, posts its events and compares the log. All rows share one model, so
// a row must leave dispatch switched on, and its listeners are removed at the end of the loop
// body.
TEST(KivoModels, ListenersAndDispatch) {
  KivoModel m = kivoLoad("<root><a><b><c/></b></a></root>");
  KivoNode root = kivoRoot(m), a = root[1], b = a[1], c = b[1];
  KivoModelImpl* impl = m.getImpl();
  const struct {
    const char* what;
    std::function<void(std::string&, std::vector<std::unique_ptr<Recorder>>&)> run;
    uint16_t error;
    const char* log;
  } cases[] = {
      {"scopes 0, 1 and 2 on the source's ancestors", [&](std::string& log, auto& keep) {
         // Scope 0 hears only the node itself, scope 1 also its children, scope 2 everything below
         // it. With all three on <a>, an event from <b> reaches a1 and a2, and one from <c> only
         // a2.
         for (int scope = 0; scope < 3; ++scope) {
           keep.push_back(std::make_unique<Recorder>(("a" + std::to_string(scope)).c_str(), &log));
           impl->addListener(a, *keep.back(), scope);
         }
         for (const KivoNode& source : {a, b, c}) {
           KivoModelEvent e(source, KivoModelEvent::kValueChanged, source.getName(), qvObjWrap());
           impl->postEvent(e);
         }
       }, 0, "a0:a a1:a a2:a a1:b a2:b a2:c "},
      {"order: source, parent, then up to the root", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("c0", &log));
         keep.push_back(std::make_unique<Recorder>("b1", &log));
         keep.push_back(std::make_unique<Recorder>("root2", &log));
         keep.push_back(std::make_unique<Recorder>("c2", &log));
         // The order of adding differs from the order of calling: c2 is added last but is called
         // before root2. Scope 0 on the source comes first, then scope 1 on the parent, then scope
         // 2 from the source upwards.
         impl->addListener(c, *keep[0], 0);
         impl->addListener(b, *keep[1], 1);
         impl->addListener(root, *keep[2], 2);
         impl->addListener(c, *keep[3], 2);
         KivoModelEvent e(c, KivoModelEvent::kValueChanged, kivoQ("e"), qvObjWrap());
         // Posted through the node instead of the model, which must reach the listeners registered
         // with the model.
         c.nodeImpl()->postEvent(e);
       }, 0, "c0:e b1:e c2:e root2:e "},
      {"the same listener twice is called once", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("x", &log));
         impl->addListener(b, *keep[0], 2);
         impl->addListener(b, *keep[0], 2);
         KivoModelEvent e(b, KivoModelEvent::kValueChanged, kivoQ("e"), qvObjWrap());
         impl->postEvent(e);
       }, 0, "x:e "},
      {"removed listeners hear nothing", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("x", &log));
         impl->addListener(b, *keep[0], 1);
         impl->addListener(b, *keep[0], 2);
         // One call takes the listener off the node for both scopes it was added with.
         impl->removeListener(b, *keep[0]);
         KivoModelEvent e(b, KivoModelEvent::kValueChanged, kivoQ("e"), qvObjWrap());
         impl->postEvent(e);
       }, 0, ""},
      {"events posted during dispatch come after", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("first", &log));
         keep.push_back(std::make_unique<Recorder>("second", &log));
         keep[0]->also = [&](const KivoModelEvent& e) {
           // Only the first event posts another. Without this test "two" would post itself again
           // and the dispatch would not end.
           if (kivoText(e.getName()) != "one") return;
           KivoModelEvent next(b, KivoModelEvent::kValueChanged, kivoQ("two"), qvObjWrap());
           impl->postEvent(next);
         };
         impl->addListener(b, *keep[0], 0);
         impl->addListener(b, *keep[1], 0);
         KivoModelEvent e(b, KivoModelEvent::kValueChanged, kivoQ("one"), qvObjWrap());
         // The nested event waits in a queue: both listeners hear "one" before either hears "two".
         impl->postEvent(e);
       }, 0, "first:one second:one first:two second:two "},
      {"dispatch switched off", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("x", &log));
         impl->addListener(b, *keep[0], 0);
         // An event posted while dispatch is off is dropped, not held back: the log is still empty
         // after it is switched on again, which the next rows need.
         impl->setEventDispatch(0);
         KivoModelEvent e(b, KivoModelEvent::kValueChanged, kivoQ("e"), qvObjWrap());
         impl->postEvent(e);
         impl->setEventDispatch(1);
       }, 0, ""},
      {"a listener that raises", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("x", &log));
         keep[0]->also = [&](const KivoModelEvent& e) {
           if (kivoText(e.getName()) != "one") return;
           KivoModelEvent queued(b, KivoModelEvent::kValueChanged, kivoQ("queued"), qvObjWrap());
           // Queued during dispatch, then the listener raises. The queue is discarded with the
           // error, so "queued" never reaches the log, and a later event is dispatched normally.
           impl->postEvent(queued);
           QvExThrow(29202);
         };
         impl->addListener(b, *keep[0], 0);
         KivoModelEvent e(b, KivoModelEvent::kValueChanged, kivoQ("one"), qvObjWrap());
         // The error is caught here and not by the loop, so that the row can go on and show that
         // the model still dispatches.
         EXPECT_EQ(kivoRaised([&] { impl->postEvent(e); }).id, 29202);
         KivoModelEvent later(b, KivoModelEvent::kValueChanged, kivoQ("later"), qvObjWrap());
         impl->postEvent(later);
       }, 0, "x:one x:later "},
      {"scope 3", [&](std::string& log, auto& keep) {
         keep.push_back(std::make_unique<Recorder>("x", &log));
         // The scopes end at 2: adding with 3 raises, and nothing is registered.
         impl->addListener(b, *keep[0], 3);
       }, 29202, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    // The listeners are added by reference, so their addresses must hold while the vector grows,
    // hence the pointers. They live until the end of this pass, after removeAllListeners has
    // dropped them from the model.
    std::vector<std::unique_ptr<Recorder>> keep;
    EXPECT_EQ(kivoRaised([&] { c.run(log, keep); }).id, c.error);
    EXPECT_EQ(log, c.log);
    impl->removeAllListeners();
  }
}

// A row either expects an error, with a null answer, or error 0 and the text that run returns. The
// model comes from a factory and adds nothing of its own, so the rows show what the base does with
// calls such as createNode and getSchema: it raises.
TEST(KivoModels, BaseAnswersAndScriptNames) {
  App app(kApp);
  KivoModel data(app.top[1]);
  KivoModelImpl* d = data.getImpl();
  KivoArg one;
  // One string argument serves all the script calls, also as the surplus argument that makes
  // clearErrorList raise 29193.
  one.setString(kivoQ("x"));
  const struct {
    const char* what;
    std::function<std::string()> run;
    uint16_t error;
    const char* answer;
  } cases[] = {
      {"createNode", [&] { d->createNode(Kivo::fontTag(), qvString()); return std::string(); }, 29202, nullptr},
      {"getClassNames", [&] { d->getClassNames(); return std::string(); }, 29202, nullptr},
      {"add", [&] { qvDomNode n; d->add(n, qvString()); return std::string(); }, 29202, nullptr},
      {"getSchema", [&] { d->getSchema(); return std::string(); }, 16479, nullptr},
      {"getDefaultLeafClassName", [&] { d->getDefaultLeafClassName(1, qvString()); return std::string(); }, 16479, nullptr},
      {"getNS and isCompatibleNS", [&] { return kivoText(d->getNS()) + std::to_string(d->isCompatibleNS(kivoQ("x"))); }, 0, "0"},
      {"name", [&] { return kivoText(data.getName()); }, 0, "data"},
      {"errorList is empty", [&] { return std::to_string(data.getScriptProperty(kivoQ("errorList")).isEmpty()); }, 0, "1"},
      {"NS", [&] { return std::to_string(data.getScriptProperty(kivoQ("NS")).getArgType()); }, 0, "4"},
      {"aliasNode", [&] { return kivoText(KivoNode(data.getScriptProperty(kivoQ("aliasNode")).getObject()).getName()); }, 0, "data"},
      {"name is read-only", [&] { data.setScriptProperty(kivoQ("name"), one); return std::string(); }, 29189, nullptr},
      {"addErrorList changes nothing", [&] {
         // The call is accepted without an error, yet the list stays empty.
         data.invokeFunction(kivoQ("addErrorList"), &one, 1);
         return std::to_string(data.getErrorList().Count());
       }, 0, "0"},
      {"clearErrorList with an argument", [&] { data.invokeFunction(kivoQ("clearErrorList"), &one, 1); return std::string(); }, 29193, nullptr},
      {"isCompatibleNS", [&] { return std::to_string(data.invokeFunction(kivoQ("isCompatibleNS"), &one, 1).getBool()); }, 0, "0"},
      {"createNode without arguments", [&] { data.invokeFunction(kivoQ("createNode"), nullptr, 0); return std::string(); }, 29193, nullptr},
      {"a name models do not have", [&] { data.invokeFunction(kivoQ("save"), nullptr, 0); return std::string(); }, 29191, nullptr},
      {"createDOM", [&] {
         qvDomNode place = app.doc.getDocumentElement();
         // The model passes the call to the factories, each of which appends its root element to
         // the place given.
         d->createDOM(place);
         // Only the tail is compared: "<config/>", "<data/>" and "</app>" are 9, 7 and 6
         // characters, 22 together.
         return kivoSaved(place).substr(kivoSaved(place).size() - 22);
       }, 0, "<config/><data/></app>"},
      // The rows share one model: this one comes last.
      {"name set to null gives the node's own", [&] { d->setName(qvString()); return kivoText(d->getName()); }, 16479, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays empty when run raises, so it is compared only where the row has an answer.
    std::string answer;
    EXPECT_EQ(kivoRaised([&] { answer = c.run(); }).id, c.error);
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
    }
  }
}

TEST(KivoModels, FactoriesAndEvents) {
  std::string log;
  KivoModelFactory config(new RecordingFactory("config", "$config", &log));
  KivoModel m = kivoLoad("<r><config/><kivo:config xmlns:kivo=\"u\"/></r>");
  KivoNode r = kivoRoot(m);
  EXPECT_EQ(config.isRootNode(r[1].nodeImpl()->getDomPeer()), 1);
  // The second child has the same local name but a prefix and a namespace, and that is enough for
  // it not to be a root of this factory.
  EXPECT_EQ(config.isRootNode(r[2].nodeImpl()->getDomPeer()), 0);
  EXPECT_EQ(config.factoryImpl()->isRootName(kivoQ("config")), 1);
  EXPECT_EQ(config.factoryImpl()->isRootName(kivoQ("Config")), 0);
  EXPECT_EQ(kivoText(config.rootName()), "config");

  // Factories made with their own messengers report apart; with a shared one, together.
  KivoModelFactory other(new RecordingFactory("data", "$data", &log));
  EXPECT_NE(config.factoryImpl()->getMessenger(), other.factoryImpl()->getMessenger());
  qvMessenger shared;
  KivoModelFactory s1(new RecordingFactory("a", shared)), s2(new RecordingFactory("b", shared));
  EXPECT_EQ(s1.factoryImpl()->getMessenger(), s2.factoryImpl()->getMessenger());

  // Overrides only createDOM, so setOption is the base's, which raises 29204 although "p_x" has
  // this factory's own prefix.
  struct Plain : KivoModelFactoryImpl {
    Plain() : KivoModelFactoryImpl(Kivo::nodeTag(), kivoQ("p"), kivoQ("$p")) {}
    qvDomNode createDOM(qvDomNode&) override { return qvDomNode(); }
  };
  KivoModelFactory plain(new Plain);
  EXPECT_EQ(kivoRaised([&] { plain.setOption(kivoQ("p_x"), kivoQ("1"), 0); }).id, 29204);
  // An empty factory handle can be made, but using it raises 16986.
  EXPECT_EQ(kivoRaised([] { KivoModelFactory().rootName(); }).id, 16986);
  EXPECT_EQ(kivoRaised([] { KivoModelFactory(kivoQ("a"), kivoQ("b"), kivoQ("c")); }).id, 29202);
  // The cast picks the constructor from a general handle, which checks the kind: a node is not a
  // factory and raises 16985.
  EXPECT_EQ(kivoRaised([&] { KivoModelFactory(static_cast<const qvObjWrap&>(r)); }).id, 16985);
  // The element is a real one here; the empty node handle passed with it is what differs from a
  // normal call, and it raises 16986.
  EXPECT_EQ(kivoRaised([&] { KivoNode n;
    qvDomNode e = r.nodeImpl()->getDomPeer();
    plain.newModel(n, e); }).id, 16986);

  // Source and argument may both be null: the event is still valid, and its getters return null
  // handles.
  KivoModelEvent empty(qvObjWrap(), KivoModelEvent::kNone, qvString::EmptyString(), qvObjWrap());
  EXPECT_TRUE(empty.getSource().isNull());
  EXPECT_TRUE(empty.getArg().isNull());
  EXPECT_EQ(empty.getType(), KivoModelEvent::kNone);
  // Made from the general handle of an event, the copy compares equal to it. The same constructor
  // given a node raises, as the factory's does.
  KivoModelEvent copy(static_cast<const qvObjWrap&>(empty));
  EXPECT_EQ(copy, empty);
  EXPECT_EQ(kivoRaised([&] { KivoModelEvent(static_cast<const qvObjWrap&>(r)); }).id, 16985);
  // An event without a source reaches nobody.
  EXPECT_EQ(kivoRaised([&] { m.getImpl()->postEvent(empty); }).id, 0);
}

}  // namespace
