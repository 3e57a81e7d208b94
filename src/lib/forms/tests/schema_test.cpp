// The core registry: class lookups by the vocabulary's own strings, the default table and
// the value classes that parse attribute texts, and the static core schemas.
#include <gtest/gtest.h>

#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/testing/test_model.h"
#include "lib/forms/tests/raised.h"

namespace {

// The registry of a test schema is asked for defaults, parsed values and class schemas, and its
// answers are compared with tables written by hand. A default does two jobs: it is the value of an
// absent attribute, and its class parses new texts for that attribute. Class lookups go by the
// vocabulary's own strings, so a string built here from plain text finds no class, although it
// does find a default. The last test flattens the static core schemas into text to pin their
// attributes, their children and the order of both.
qvString q(const char* t) { return qvString(t, nullptr); }

TEST(KivoSchemaRegistry, DefaultsOfTheCoreTable) {
  const KivoSchema& s = KivoTestSchema::instance();
  // Transcribed from the core table; each default's class parses a new text of its kind.
  const struct {
    const char* name;
    const char* text;
    // A type of 0 leaves the class of the default unchecked. The last row shows that default
    // lookups ignore case: "TYPEFACE" gives the same text as "typeface".
    uint16_t type;
  } cases[] = {
      {"cSpace", "SRGB", 0x706d},           {"value", "0,0,0", 0x706d},       {"typeface", "Microsoft Sans Serif", 0x706d},
      {"name", "", 0x706d},                 {"use", "", 0x706d},              {"memberOf", "", 0x706d},
      {"href", "", 0x706d},                 {"#text", "", 0x706d},            {"htmlText", "", 0x706d},
      {"source", "", 0x706d},               {"ascent", "0pt", 0},             {"defaultCharWidth", "0pt", 0},
      {"descent", "0pt", 0},                {"lineHeight", "0pt", 0},         {"width", "0pt", 0},
      {"startChar", "-1", 0},               {"endChar", "-1", 0},             {"size", "10pt", 0},
      {"select", "implicitLink", 0x7074},   {"lineThrough", "0", 0},          {"pitch", "fixed", 0x7075},
      {"scalable", "0", 0},                 {"useType", "byVal", 0x7071},     {"textEncoding", "utf8", 0x706d},
      {"TYPEFACE", "Microsoft Sans Serif", 0x706d},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This string is built from plain text, and the lookup still finds the default, unlike the
    // class lookup in the next test.
    KivoAttribute d = s.private_defaultAttribute(q(c.name));
    EXPECT_EQ(kivoText(d.toString()), c.text);
    if (c.type) {
      EXPECT_TRUE(d.IsDerivedFrom(c.type));
    }
    // Every node reading a default shares one value.
    EXPECT_EQ(s.private_defaultAttribute(q(c.name)).getObjPtr(), d.getObjPtr());
  }
}

TEST(KivoSchemaRegistry, LookupsAndTheirErrors) {
  const KivoSchema& s = KivoTestSchema::instance();
  // The message names what was missing: the class, the attribute, or the attribute with the text
  // it was to take, as in "weight=bold". The core table has no default for weight, so there is no
  // class to parse "bold" either.
  const struct {
    const char* what;
    uint16_t error;
    const char* text;
  } cases[] = {
      {"class", 29223, "There is no schema for the element class (font)."},
      {"default", 29222, "There is no default value for the attribute (weight)."},
      {"value", 29222, "There is no default value for the attribute (weight=bold)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what(c.what);
    KivoRaised r = kivoRaised([&] {
      // Fails although a font schema is registered, since this is an equal text and not the
      // vocabulary's string. The same question with fontTag() succeeds below.
      if (what == "class") s.private_getNodeSchema(q("font"));
      if (what == "default") s.private_defaultAttribute(Kivo::weightTag());
      if (what == "value") s.private_newAttribute(Kivo::weightTag(), q("bold"));
    });
    EXPECT_EQ(r.id, c.error);
    EXPECT_EQ(r.text, c.text);
  }
  EXPECT_EQ(&s.private_getNodeSchema(Kivo::fontTag()), &KivoSchema::getKivoFontSchema());
  // A copy of a vocabulary string still finds its class, unlike a string built from the same
  // letters.
  EXPECT_EQ(&s.private_getNodeSchema(qvString(Kivo::charWidthTag())), &KivoSchema::getKivoCharWidthSchema());
  EXPECT_EQ(kivoText(s.private_newAttribute(Kivo::sizeTag(), q("12pt")).toString()), "12pt");
  KivoAttribute start = s.private_newAttribute(Kivo::startCharTag(), q("65"));
  // The new value has the type of the default, because the default's class did the parsing.
  EXPECT_EQ(start.Type(), s.private_defaultAttribute(Kivo::startCharTag()).Type());
  EXPECT_EQ(kivoText(start.toString()), "65");
  // The default for pitch is "fixed", and its class refuses a word it does not know.
  EXPECT_EQ(kivoRaised([&] { s.private_newAttribute(Kivo::pitchTag(), q("wide")); }).id, 29216);
}

TEST(KivoSchemaRegistry, CoreSchemas) {
  // Writes the attribute names, a "|", and then each child as name:occurrence:max. Both arrays end
  // with a null pointer, which is what stops the loops, so a schema with neither gives just "|".
  auto names = [](const KivoNodeSchema& n) {
    std::string out;
    for (const qvString* const* a = n.getValidAttributes(); *a; ++a) out += kivoText(**a) + " ";
    out += "|";
    for (const KivoChildReln* const* r = n.getValidChildren(); *r; ++r)
      out += " " + kivoText((*r)->getName()) + ":" + std::to_string((*r)->getOccurrence()) + ":" + std::to_string((*r)->getMax());
    return out;
  };
  // The order is part of the check: a reordered attribute or child fails the row.
  const struct {
    const KivoNodeSchema& schema;
    const char* expected;
  } cases[] = {
      {KivoSchema::getKivoCharWidthSchema(), "name id use useType | #text:1:1"},
      {KivoSchema::getKivoFillSchema(),
       "name id use useType presence | color:1:1 solid:4:1 pattern:4:1 linear:4:1 radial:4:1 stipple:4:1 extras:2:-1"},
      {KivoSchema::getKivoFontSchema(),
       "name id lineThrough use useType typeface size weight posture underline underlinePeriod select | fill:1:1 "
       "extras:2:-1 metrics:1:1 fontFile:2:-1"},
      {KivoSchema::getKivoFontFileSchema(), "name id use useType fileType | link:1:1"},
      {KivoSchema::getKivoLinkSchema(), "name id use useType href | #text:1:1"},
      {KivoSchema::getKivoMetricsSchema(),
       "name id use useType defaultCharWidth textEncoding ascent descent lineHeight pitch scalable source | charWidths:1:1"},
      {KivoSchema::getKivoTextNodeSchema(), "|"},
      {KivoSchema::getKivoRichTextNodeSchema(), "|"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.schema), c.expected);
  // Repeated calls must return the same object, since the registry test above compares schemas by
  // address.
  EXPECT_EQ(&KivoSchema::getKivoFontSchema(), &KivoSchema::getKivoFontSchema());
  // The relation names are the vocabulary's strings themselves.
  EXPECT_TRUE(KivoSchema::getKivoFontSchema().getValidChildren()[0]->getName().SharesImpl(Kivo::fillTag()));
}

}  // namespace
