// Text and rich text nodes: content read from the DOM, the prototype's content while the own
// one is empty, setting a value, the "value" script property and copies.
#include <gtest/gtest.h>

#include <string>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/text_node.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/raised.h"
#include "lib/platform/memory_stream.h"

namespace {

// Loaded without resolving prototypes: the tests link what they need themselves.
KivoModel loadTexts(const char* document) {
  qvFixedMemoryStreamFile text(document);
  qvDomDocument doc = qvDomDocument::load(text, 0);
  KivoModel model(new KivoProtoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  return model;
}

const char kTexts[] = "<r><link>abc</link><link>p</link><htmlText>a<b>b</b>c</htmlText></r>";

KivoTextNode textOf(const KivoModel& model, unsigned link) { return KivoTextNode(model[1][link][1]); }

TEST(TextNode, ValuesAndPrototypes) {
  const KivoModel model = loadTexts(kTexts);
  const KivoTextNode abc = textOf(model, 1);
  const KivoTextNode p = textOf(model, 2);
  EXPECT_EQ(kivoText(abc.getClassName()), "#text");
  EXPECT_EQ(kivoText(abc.getValue()), "abc");
  EXPECT_EQ(kivoText(qvString(abc)), "abc");

  // Empty, it shows its prototype's text; with a text of its own, that.
  KivoTextNode empty(model.createNode(Kivo::textNodeTag(), qvString()));
  empty.addByRefProto(p, 0);
  EXPECT_EQ(kivoText(empty.getValue()), "p");
  empty.setValue(u"q");
  EXPECT_EQ(kivoText(empty.getValue()), "q");
  EXPECT_FALSE(empty.hasByRefProto());

  // Setting a value drops the prototype even when the node had text.
  abc.addByRefProto(p, 0);
  abc.setValue(u"xyz");
  EXPECT_EQ(kivoText(abc.getValue()), "xyz");
  EXPECT_FALSE(abc.hasByRefProto());

  // A deep copy over a DOM text keeps the text.
  EXPECT_EQ(kivoText(KivoTextNode(abc.clone(1)).getValue()), "xyz");
}

TEST(TextNode, RichTextWithAndWithoutMarkup) {
  const KivoModel model = loadTexts(kTexts);
  const KivoRichTextNode rich(model[1][3]);
  EXPECT_EQ(kivoText(rich.getClassName()), "htmlText");
  EXPECT_EQ(kivoText(rich.getValue(0)), "abc");
  EXPECT_EQ(kivoText(qvString(rich)), "abc");
  const std::string markup = kivoText(rich.getValue(1));
  EXPECT_EQ(markup.rfind("<?xml", 0), 0u) << markup;
  EXPECT_NE(markup.find("<htmlText>a<b>b</b>c</htmlText>"), std::string::npos) << markup;
  // An element takes no node value.
  EXPECT_EQ(kivoRaised([&] { rich.setValue(u"x"); }).id, 30215);
}

TEST(TextNode, ValueScriptProperty) {
  const KivoModel model = loadTexts(kTexts);
  KivoTextNode abc = textOf(model, 1);
  KivoRichTextNode rich(model[1][3]);
  EXPECT_EQ(kivoText(abc.getScriptProperty(u"value").getString()), "abc");
  EXPECT_EQ(kivoText(rich.getScriptProperty(u"value").getString()), "abc");
  KivoArg text;
  text.setString(u"new");
  abc.setScriptProperty(u"value", text);
  EXPECT_EQ(kivoText(abc.getValue()), "new");
  KivoArg number;
  number.setInteger(3);
  EXPECT_EQ(kivoRaised([&] { abc.setScriptProperty(u"value", number); }).id, 29194);
  // Names are case-sensitive: "Value" is no value.
  EXPECT_NE(kivoRaised([&] { abc.getScriptProperty(u"Value"); }).id, 0);
  EXPECT_NE(kivoRaised([&] { rich.getScriptProperty(u"Value"); }).id, 0);
}

TEST(TextNode, HandleKinds) {
  const KivoModel model = loadTexts(kTexts);
  EXPECT_EQ(kivoRaised([&] { KivoTextNode{qvObjWrap(model[1])}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoRichTextNode{qvObjWrap(model[1][1][1])}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoTextNode{qvObjWrap()}; }).id, 0);
}

}  // namespace
