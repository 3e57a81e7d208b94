// The configuration grammar against lists transcribed from its definition: the entries in
// creation order, the children of the root and of each key, the proto schema, the class
// names, the default texts, attributes and run-time registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/formsvc/configuration/config_schema.h"

namespace {

std::string Text(const qvString& s) { return std::string(static_cast<const char*>(s)); }

// Splits on spaces, with a run of them taken as one gap. After the last word, find returns npos,
// so substr takes the rest of the text and the next search ends the loop. An empty text gives an
// empty list, which the siteKey case below uses to say that a schema has no children.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Children as "name?" (zero or one) and "name*" (zero or more).
std::vector<std::string> Children(const KivoNodeSchema& schema) {
  std::vector<std::string> out;
  // The relations come as an array of pointers ended by a null one, and their order is kept for
  // the comparisons. An occurrence other than zeroOrMore is written as "?", whatever it is.
  for (const KivoChildReln* const* r = schema.getValidChildren(); *r; ++r)
    out.push_back(Text((*r)->getName()) + ((*r)->getOccurrence() == Kivo::zeroOrMore ? "*" : "?"));
  return out;
}

std::vector<std::string> Attributes(const KivoNodeSchema& schema) {
  std::vector<std::string> out;
  for (const qvString* const* a = schema.getValidAttributes(); *a; ++a) out.push_back(Text(**a));
  return out;
}

// Pins two things in one walk over the core grammar: the sequence of entries with their kinds, and
// how they share node schemas. Whole lists are compared, so an entry added, moved or turned from a
// key into a value needs the expected text changed with it.
TEST(KivoConfigurationSchema, EntriesInCreationOrder) {
  const std::string roots = "config";
  const std::string order =
      "config:R common:K data:K template:K uri:V mode:V compatibility:V xsl:K debug:K xslRef:V base:V flatten:V "
      "record:V excludeNS:V startNode:V attributes:V window:V incrementalLoad:V pa:K output:K tp:K quillex:K rsp:K "
      "allFieldsGlobal:V useDataGroup:V useFormCommand:V order:V codepage:V suppressBanner:V enhancedRichText:V "
      "enhancedRichTextPreamble:V paragraphEnd:V lineEnd:V legacyParms:V lineHeightCommand:V supportsStrike:V "
      "richTextSpanPushPop:V useEndGroup:V startGroupPrefix:V endGroupPrefix:V kpr:K destination:V submitUrl:V "
      "format:V to:V log:K messaging:K message:K msgId:V severity:V copies:V collation:V fax:K faxNumber:V pdf:K "
      "interactive:V version:V kcs:K pcl:K ps:K";
  std::vector<std::string> actual;
  std::vector<const KivoNodeSchema*> keySchemas;
  const KivoNodeSchema* valueSchema = nullptr;
  for (const KivoConfigurationElement& e : KivoConfigurationSchema::getConfigurationSchema().coreGrammar()) {
    // What is neither root nor key counts as a value, so an entry of some further type would show
    // up as V.
    const char kind = e.getType() == kKivoConfigRoot ? 'R' : e.getType() == kKivoConfigKey ? 'K' : 'V';
    actual.push_back(Text(e.getClassName()) + ":" + kind);
    if (kind == 'V') {
      // The first value entry, uri in the expected order, sets the schema that each later value
      // must share. Pointers are compared, not contents, so an equal copy would fail.
      if (!valueSchema) valueSchema = e.getNodeSchema();
      EXPECT_EQ(e.getNodeSchema(), valueSchema) << Text(e.getClassName());
    } else {
      keySchemas.push_back(e.getNodeSchema());
    }
  }
  EXPECT_EQ(actual, Words(order));
  // One schema for the root, one for each key, one shared by every value.
  keySchemas.push_back(valueSchema);
  // unique drops equal neighbours and no others, so the pointers are sorted first.
  std::sort(keySchemas.begin(), keySchemas.end());
  // One root, 19 keys and the single value schema pushed above make 21. unique leaves the vector's
  // size as it was; the distance to the iterator it returns is the count.
  EXPECT_EQ(std::unique(keySchemas.begin(), keySchemas.end()) - keySchemas.begin(), 21);
}

// The table holds the root, each key of the core grammar, and copies and xslRef as samples of the
// values, which share one schema. Both order and occurrence count: under common, log may repeat
// while uri may not. No key lists #text, which is why loose text under pa is an error when a
// document is loaded.
TEST(KivoConfigurationSchema, ChildrenOfEachSchema) {
  const struct {
    const char* element;
    const char* children;
  } cases[] = {
      {"config", "proto* pa? tp? quillex?"},
      {"common", "uri? xsl? data? template? log* messaging?"},
      {"data", "uri? xsl? flatten? record? excludeNS* startNode? attributes? window? incrementalLoad?"},
      {"template", "uri? xsl? base?"},
      {"xsl", "uri? debug?"},
      {"debug", "uri?"},
      {"pa", "common? output? destination? copies? collation? fax? pdf? pcl? ps?"},
      {"output", "compatibility? format? uri?"},
      {"tp", "kpr?"},
      {"quillex",
       "common? output? allFieldsGlobal? useDataGroup? useFormCommand? order? codepage? suppressBanner? "
       "enhancedRichText? enhancedRichTextPreamble? paragraphEnd? lineEnd? legacyParms? lineHeightCommand? "
       "supportsStrike? richTextSpanPushPop? useEndGroup? startGroupPrefix? endGroupPrefix? rsp?"},
      {"rsp", "uri?"},
      {"kpr", "uri? xsl?"},
      {"log", "to? uri? xsl? mode?"},
      {"messaging", "message*"},
      {"message", "msgId? severity?"},
      {"fax", "faxNumber?"},
      {"pdf", "interactive? submitUrl? kcs? version?"},
      {"kcs", "uri? xsl?"},
      {"pcl", "kcs?"},
      {"ps", "kcs?"},
      {"copies", "#text?"},
      {"xslRef", "#text?"},
  };
  const std::vector<std::string> five = Words("id use useType validate desc");
  for (const auto& c : cases) {
    const KivoNodeSchema& schema = KivoConfigurationSchema::getNodeSchema(qvString(c.element));
    EXPECT_EQ(Children(schema), Words(c.children)) << c.element;
    // The root takes no attributes at all; keys and values take the same five.
    EXPECT_EQ(Attributes(schema), std::string(c.element) == "config" ? std::vector<std::string>() : five) << c.element;
  }
}

// Under proto each child may repeat, even one that may occur once at most in its usual place, such
// as copies under pa. Compared with the creation order above, config is absent here, and url is a
// relation without an entry there.
TEST(KivoConfigurationSchema, ProtoSchemaTakesEveryRelation) {
  const KivoNodeSchema& proto = KivoConfigurationSchema::getKivoProtoSchema();
  const std::string expected =
      "common* data* uri* xsl* xslRef* debug* mode* compatibility* base* pdf* ps* pcl* kcs* url* version* "
      "submitUrl* interactive* fax* faxNumber* collation* copies* log* messaging* message* msgId* severity* "
      "format* to* destination* output* template* attributes* startNode* excludeNS* record* flatten* pa* tp* kpr* "
      "window* incrementalLoad* quillex* allFieldsGlobal* useDataGroup* useFormCommand* order* codepage* "
      "suppressBanner* enhancedRichText* enhancedRichTextPreamble* paragraphEnd* lineEnd* legacyParms* "
      "lineHeightCommand* supportsStrike* richTextSpanPushPop* useEndGroup* startGroupPrefix* endGroupPrefix* rsp*";
  EXPECT_EQ(Children(proto), Words(expected));
  // With desc as its one attribute, proto cannot carry an id; a document that gives it one gets
  // error 29226.
  EXPECT_EQ(Attributes(proto), Words("desc"));
  // The vocabulary's own text finds it; an equal text of another block does not.
  EXPECT_EQ(&KivoConfigurationSchema::getNodeSchema(Kivo::protoTag()), &proto);
  // Zero stands for no exception, so a lookup that succeeds also fails the comparison below.
  uint16_t raised = 0;
  try {
    KivoConfigurationSchema::getNodeSchema(qvString(u"proto"));
  } catch (const qvExFull& e) {
    raised = e.FirstResId();
  }
  EXPECT_EQ(raised, 29223);
}

// The list also names #text and proto, which are not entries of the core grammar.
TEST(KivoConfigurationSchema, ClassNamesSortedWithoutCase) {
  std::vector<std::string> names;
  qvObjArrayList list = KivoConfigurationSchema::getConfigurationClassNames();
  for (uint32_t i = 0; i < list.size(); ++i) names.push_back(Text(qvStr(list.get(i)).String()));
  const std::string expected =
      "#text allFieldsGlobal attributes base codepage collation common compatibility config copies data debug "
      "destination endGroupPrefix enhancedRichText enhancedRichTextPreamble excludeNS fax faxNumber flatten format "
      "incrementalLoad interactive kcs kpr legacyParms lineEnd lineHeightCommand log message messaging mode msgId "
      "order output pa paragraphEnd pcl pdf proto ps quillex record richTextSpanPushPop rsp severity startGroupPrefix "
      "startNode submitUrl supportsStrike suppressBanner template to tp uri useDataGroup useEndGroup useFormCommand "
      "version window xsl xslRef";
  EXPECT_EQ(names, Words(expected));
}

// The two lookups treat case differently: hasDefaultValue answers 0 for Copies and COPIES, yet
// getDefaultValue still returns 1 for them. A non-null text is therefore no proof that the exact
// name has a default.
TEST(KivoConfigurationSchema, DefaultTexts) {
  const struct {
    const char* name;
    int has;
    const char* text;  // null: no default
  } cases[] = {
      {"flatten", 1, "0"},          {"collation", 1, "none"},      {"copies", 1, "1"},
      {"attributes", 1, "ignore"},  {"format", 1, "null"},         {"version", 1, "1.3"},
      {"interactive", 1, "0"},      {"mode", 1, "append"},         {"compatibility", 1, "5.4"},
      {"useEndGroup", 1, "0"},      {"to", 1, "null"},             {"severity", 1, "FATAL_ERROR"},
      {"paragraphEnd", 1, "itccr"}, {"lineEnd", 1, "itccr"},       {"Copies", 0, "1"},
      {"COPIES", 0, "1"},           {"uri", 0, nullptr},           {"record", 0, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KivoConfigurationSchema::hasDefaultValue(qvString(c.name)), c.has) << c.name;
    const qvString text = KivoConfigurationSchema::getDefaultValue(qvString(c.name));
    // A missing default is a null string, to be told apart from an empty one.
    EXPECT_EQ(text.IsNull(), c.text == nullptr) << c.name;
    // Comparing a std::string with a null pointer is undefined, so the text is checked just where
    // one is expected.
    if (c.text) {
      EXPECT_EQ(Text(text), c.text) << c.name;
    }
  }
}

// Attribute names match by exact case: id is valid, ID is not. The default of 1 for validate means
// that an element is checked against the grammar unless its document turns that off.
TEST(KivoConfigurationSchema, Attributes) {
  const struct {
    const char* name;
    int valid;
  } cases[] = {{"id", 1}, {"use", 1}, {"useType", 1}, {"validate", 1}, {"desc", 1}, {"name", 0}, {"ID", 0}};
  for (const auto& c : cases) EXPECT_EQ(KivoConfigurationSchema::isValidAttr(qvString(c.name)), c.valid) << c.name;
  EXPECT_EQ(Text(KivoConfigurationSchema::defaultAttribute(qvString(u"validate"))), "1");
  EXPECT_EQ(Text(KivoConfigurationSchema::defaultAttribute(qvString(u"desc"))), "");
  EXPECT_EQ(Text(KivoConfigurationSchema::newAttribute(qvString(u"id"), qvString(u"base"))), "base");
}

// The added names outlive this test, as the grammar belongs to the process. Sizes are therefore
// compared with each other and not with a fixed number.
TEST(KivoConfigurationSchema, RegisteredOnceAtRunTime) {
  const struct {
    const char* name;
    uint32_t type;
    const char* children;
  } cases[] = {{"siteKey", kKivoConfigKey, ""}, {"siteValue", kKivoConfigValue, "#text?"}};
  const std::vector<std::string> five = Words("id use useType validate desc");
  for (const auto& c : cases) {
    KivoConfigurationSchema::addNewNodeElement(qvString(c.name), c.type);
    // Taken after the first registration, because the name may already be there when the test is
    // repeated in one process.
    const size_t once = KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size();
    KivoConfigurationSchema::addNewNodeElement(qvString(c.name), c.type);
    EXPECT_EQ(KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size(), once) << c.name;
    const KivoNodeSchema& schema = KivoConfigurationSchema::getNodeSchema(qvString(c.name));
    EXPECT_EQ(Children(schema), Words(c.children)) << c.name;
    EXPECT_EQ(Attributes(schema), five) << c.name;
  }
  // Not a key or a value: nothing is registered.
  const size_t before = KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size();
  KivoConfigurationSchema::addNewNodeElement(qvString(u"odd"), kKivoConfigRoot);
  EXPECT_EQ(KivoConfigurationSchema::getConfigurationSchema().addedGrammar().size(), before);
  // This flag is shared by the process too, and the load tests depend on it; the test leaves it at
  // 0.
  KivoConfigurationSchema::setResolveProtos(1);
  EXPECT_EQ(KivoConfigurationSchema::getResolveProtos(), 1);
  KivoConfigurationSchema::setResolveProtos(0);
  EXPECT_EQ(KivoConfigurationSchema::getResolveProtos(), 0);
}

}  // namespace

namespace {

TEST(KivoConfigurationElement, HandleTakesOnlyGrammarEntries) {
  KivoConfigurationElement entry(qvString(u"site"), kKivoConfigKey);
  // The braces matter: with parentheses this line would declare a function called same.
  KivoConfigurationElement same{qvObjWrap(entry)};
  EXPECT_TRUE(same == entry);
  // Both handles refer to one object, so changes made through same must be visible through entry.
  same.setClassName(qvString(u"other"));
  same.setType(kKivoConfigValue);
  EXPECT_EQ(Text(entry.getClassName()), "other");
  EXPECT_EQ(entry.getType(), kKivoConfigValue);
  EXPECT_EQ(entry.getNodeSchema(), nullptr);
  // A null wrap gives a null handle without an exception, whereas an object of another class, here
  // a string, is refused with 16985.
  EXPECT_TRUE(KivoConfigurationElement{qvObjWrap()}.isNull());
  uint16_t raised = 0;
  try {
    KivoConfigurationElement wrong{qvObjWrap(qvStr(qvString(u"text")))};
  } catch (const qvExFull& e) {
    raised = e.FirstResId();
  }
  EXPECT_EQ(raised, 16985);
}

}  // namespace
