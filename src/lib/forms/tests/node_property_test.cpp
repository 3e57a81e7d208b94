// Properties of nodes under the core schemas: attributes with their defaults, child
// elements made up on demand and kept out of the document until something is set on them,
// the one-of child, ids, and bad attributes reported to the model.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

// Reads and changes properties of forms nodes loaded from short XML texts, mostly through the node
// interface and now and then through the implementation object behind it. The two helpers convert
// between C strings and properties. The table test gives each case a freshly loaded document with
// two fonts, then checks the id of the error raised and, where the case gives them, the string it
// returned and the saved XML of one font. The tests after it load documents of their own, so no
// edit carries over from one test to the next.
KivoProperty text(const char* t) { return KivoProperty(KivoString(kivoQ(t))); }

// A default comes back from here just like a written value, so a case that must tell the two apart
// also calls isPropertySpecified. The index is 1 because occurrences count from 1.
std::string read(const KivoNode& n, const qvString& name) { return kivoText(n.getProperty(name, 1).toString()); }

TEST(KivoNodeProperties, Table) {
  // The first font has an id, an empty typeface and two children. The second has nothing but a
  // name, so whatever child a case finds in it was made up by the case itself.
  const char* const doc =
      "<root><font id=\"f1\" name=\"f\" typeface=\"\"><fill/><fontFile name=\"a\"/></font><font name=\"g\"/></root>";
  struct Doc {
    KivoModel model;
    KivoNode f, g;
  };
  const struct {
    const char* what;
    std::function<std::string(Doc&)> run;
    // The id of the expected error, or 0 when the case must raise nothing.
    uint16_t error;
    // Null skips the comparison, as in the cases that raise before they can return a string.
    const char* answer;
    // The expected XML of one font after the case has run, or null to skip the check.
    const char* saved;
  } cases[] = {
      {"an empty attribute reads as the default yet counts as specified",
       [](Doc& d) { return read(d.f, Kivo::typefaceTag()) + "|" + std::to_string(d.f.isPropertySpecified(Kivo::typefaceTag(), 0, 1)); },
       0, "Microsoft Sans Serif|1", nullptr},
      {"a missing attribute reads as the default and is not specified",
       [](Doc& d) { return read(d.f, Kivo::sizeTag()) + "|" + std::to_string(d.f.isPropertySpecified(Kivo::sizeTag(), 0, 1)); },
       0, "10pt|0", nullptr},
      {"an attribute without a default", [](Doc& d) { return read(d.f, Kivo::weightTag()); }, 29222, nullptr, nullptr},
      {"setting an attribute", [](Doc& d) { d.g.setProperty(text("12pt"), Kivo::sizeTag()); return read(d.g, Kivo::sizeTag()); },
       0, "12pt", "<font name=\"g\" size=\"12pt\"/>"},
      {"setting an attribute the schema lacks", [](Doc& d) { d.g.setProperty(text("x"), kivoQ("colour")); return std::string(); },
       29187, nullptr, "<font name=\"g\"/>"},
      {"unsetting an attribute", [](Doc& d) { d.f.setProperty(KivoProperty(qvObjWrap()), Kivo::typefaceTag()); return std::string(); },
       0, nullptr, "<font id=\"f1\" name=\"f\"><fill/><fontFile name=\"a\"/></font>"},
      {"a made-up child is not saved", [](Doc& d) {
         // Reading the missing fill puts a node in the forms list, hence length 1, but the
         // property still counts as unspecified and the saved font stays empty.
         KivoNode fill(d.g.getProperty(Kivo::fillTag(), 1));
         return std::to_string(d.g.getNodes().length()) + "|" + std::to_string(d.g.isPropertySpecified(Kivo::fillTag(), 0, 1));
       }, 0, "1|0", "<font name=\"g\"/>"},
      {"a made-up child joins the document when an attribute is set", [](Doc& d) {
         KivoNode fill(d.g.getProperty(Kivo::fillTag(), 1));
         // Setting an attribute on the made-up node is what brings its element into the document.
         // From then on the parent reports the fill as specified.
         fill.setProperty(text("visible"), Kivo::presenceTag());
         return std::to_string(d.g.isPropertySpecified(Kivo::fillTag(), 0, 1));
       }, 0, "1", "<font name=\"g\"><fill presence=\"visible\"/></font>"},
      {"a made-up child set as a property joins at once", [](Doc& d) {
         KivoNode fill(d.g.getProperty(Kivo::fillTag(), 1));
         // Handing the made-up node back to its own parent makes it real without an attribute. The
         // length stays 1, so the same node is kept and not added twice.
         d.g.setProperty(KivoProperty(fill), Kivo::fillTag());
         return std::to_string(d.g.getNodes().length());
       }, 0, "1", "<font name=\"g\"><fill/></font>"},
      {"a second zero-or-one child", [](Doc& d) { d.g.getProperty(Kivo::fillTag(), 2); return std::string(); }, 16984, nullptr, nullptr},
      {"index 0", [](Doc& d) { d.g.isPropertySpecified(Kivo::fillTag(), 0, 0); return std::string(); }, 16984, nullptr, nullptr},
      {"unbounded children are made up as needed", [](Doc& d) {
         // The font starts with two children, the fill and one fontFile. Asking for the third
         // fontFile brings the list to 3, so a single node is added for the request, and the
         // second fontFile still reads as unspecified.
         KivoNode third(d.f.getProperty(Kivo::fontFileTag(), 3));
         return std::to_string(d.f.getNodes().length()) + "|" + std::to_string(d.f.isPropertySpecified(Kivo::fontFileTag(), 0, 2));
       }, 0, "3|0", nullptr},
      {"unsetting a child leaves its element in the document", [](Doc& d) {
         // An empty object wrapper as the value means unset. The forms list drops from two nodes
         // to one while the saved XML keeps the fill element, so here the tree and the document
         // differ on purpose.
         d.f.setProperty(KivoProperty(qvObjWrap()), Kivo::fillTag());
         return std::to_string(d.f.getNodes().length());
       }, 0, "1", "<font id=\"f1\" name=\"f\" typeface=\"\"><fill/><fontFile name=\"a\"/></font>"},
      {"a new zero-or-one child takes the place of the old", [](Doc& d) {
         KivoNode fill = d.model.createNode(Kivo::fillTag(), kivoQ("n"));
         // The old fill goes and the new one lands at the end, after the fontFile. The count
         // therefore stays at 2 and the saved order changes.
         d.f.setProperty(KivoProperty(fill), Kivo::fillTag());
         return std::to_string(d.f.getNodes().length()) + "|" + kivoText(KivoNode(d.f.getProperty(Kivo::fillTag(), 1)).getName());
       }, 0, "2|n", "<font id=\"f1\" name=\"f\" typeface=\"\"><fontFile name=\"a\"/><fill name=\"n\"/></font>"},
      {"an id is set once", [](Doc& d) { d.f.setID(kivoQ("f1")); return std::string(); }, 29221, nullptr, nullptr},
      {"an id on a node without one", [](Doc& d) { d.g.setID(kivoQ("g1")); return std::string(); }, 0, nullptr,
       "<font name=\"g\" id=\"g1\"/>"},
      {"the core table has no default for ids", [](Doc& d) { return kivoText(d.f.getID()); }, 29222, nullptr, nullptr},
      {"a one-of class as a property", [](Doc& d) {
         KivoNode fill(d.f.getProperty(Kivo::fillTag(), 1));
         // Classes from the one-of group are refused by setProperty with 29225, and by getProperty
         // with 29224 in the next case. They go through setOneOfChild and getOneOfChild.
         fill.setProperty(KivoProperty(d.model.createNode(Kivo::solidTag(), qvString())), Kivo::solidTag());
         return std::string();
       }, 29225, nullptr, nullptr},
      {"reading a one-of class", [](Doc& d) { KivoNode(d.f.getProperty(Kivo::fillTag(), 1)).getProperty(Kivo::solidTag(), 1); return std::string(); },
       29224, nullptr, nullptr},
      {"the one-of child is replaced", [](Doc& d) {
         KivoNode fill(d.f.getProperty(Kivo::fillTag(), 1));
         fill.setOneOfChild(d.model.createNode(Kivo::solidTag(), qvString()));
         // The second call drops the solid set just before it, which is why one child is left, in
         // the forms list and in the saved fill.
         fill.setOneOfChild(d.model.createNode(Kivo::patternTag(), qvString()));
         return kivoText(fill.getOneOfChild().getClassName()) + "|" + std::to_string(fill.getNodes().length());
       }, 0, "pattern|1", "<font id=\"f1\" name=\"f\" typeface=\"\"><fill><pattern/></fill><fontFile name=\"a\"/></font>"},
      {"a second one-of child is not valid", [](Doc& d) {
         KivoNode fill(d.f.getProperty(Kivo::fillTag(), 1));
         fill.setOneOfChild(d.model.createNode(Kivo::solidTag(), qvString()));
         // The digits of "01101" in order: linear is refused because solid already fills the
         // one-of place, extras and color are still allowed beside it, a second fill in the font
         // is refused, and another fontFile is allowed.
         return std::to_string(fill.nodeImpl()->isValidChild(Kivo::linearTag())) +
                std::to_string(fill.nodeImpl()->isValidChild(Kivo::extrasTag())) +
                std::to_string(fill.nodeImpl()->isValidChild(Kivo::colorTag())) +
                std::to_string(d.f.nodeImpl()->isValidChild(Kivo::fillTag())) +
                std::to_string(d.f.nodeImpl()->isValidChild(Kivo::fontFileTag()));
       }, 0, "01101", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case, since many of them edit it.
    Doc d;
    d.model = kivoLoad(doc);
    d.f = kivoRoot(d.model)[1];
    d.g = kivoRoot(d.model)[2];
    std::string answer;
    // When the case raises, the assignment never happens and the answer stays empty, so error
    // cases leave their expected answer null.
    EXPECT_EQ(kivoRaised([&] { answer = c.run(d); }).id, c.error);
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
    }
    if (c.saved) {
      // The expected text itself picks the font to save: if it contains name="g" the second font
      // is saved, otherwise the first. A new case must keep that name in its text to be checked
      // against the right node.
      EXPECT_EQ(kivoSaved(std::string(c.saved).find("name=\"g\"") != std::string::npos ? d.g : d.f), c.saved);
    }
  }
}

TEST(KivoNodeProperties, PlainNodesTakeEveryAttributeAsText) {
  KivoModel m = kivoLoad("<root a=\"1\"><x/></root>");
  KivoNode root = kivoRoot(m);
  EXPECT_EQ(read(root, kivoQ("a")), "1");
  // On a plain node an unknown attribute reads as empty text. On a font, an attribute without a
  // default raises 29222 instead.
  EXPECT_EQ(read(root, kivoQ("anything")), "");
  EXPECT_EQ(root.isPropertySpecified(kivoQ("anything"), 0, 1), 0);
  // Plain nodes accept any attribute name tried here, yet the schema check for a font element
  // still says no, although such children do load under a root.
  EXPECT_EQ(root.nodeImpl()->isValidElement(Kivo::fontTag()), 0);
  EXPECT_EQ(root.nodeImpl()->isValidAttr(kivoQ("anything")), 1);
  root.setProperty(text("2"), kivoQ("b"));
  EXPECT_EQ(kivoSaved(root), "<root a=\"1\" b=\"2\"><x/></root>");
  EXPECT_EQ(kivoText(root[1].getName()), "x");
}

TEST(KivoNodeProperties, BadAttributesGoToTheModelsErrorList) {
  KivoModel m = kivoLoad("<root><font name=\"f\"/></root>");
  KivoNode f = kivoRoot(m)[1];
  // Reporting the value does not raise. The caller carries on and the problem is found in the
  // model's error list.
  EXPECT_EQ(kivoRaised([&] { f.nodeImpl()->foundBadAttribute(Kivo::useTag(), kivoQ("x#")); }).id, 0);
  // Stops the test here if the list is empty, because the next step reads its first entry.
  ASSERT_EQ(m.getErrorList().Count(), 1u);
  qvExFull e(m.getErrorList()[0]);
  e.Resolve();
  EXPECT_EQ(e.FirstResId(), 29217);
  EXPECT_EQ(kivoText(e[0].Text()), "The value \"x#\" of the attribute \"use\" of the font \"f\" is not valid and was ignored.");
  m.clearErrorList();
  EXPECT_EQ(m.getErrorList().Count(), 0u);
}

// A font size of 84 digits, as the fuzz target once found it: reading it is the forms
// library's "not a number that fits", and the rest of the document reads as written.
TEST(KivoNodeProperties, LengthItsUnitCannotHoldIsAFormsError) {
  KivoModel m;
  ASSERT_EQ(kivoRaised([&] {
              m = KivoLoadProtoTestModel(qvString(QV_SOURCE_DIR "/fuzz/fuzz_forms_load/font-size-too-long.xml"));
            }).id,
            0);
  KivoNode font = kivoRoot(m)[1];
  ASSERT_EQ(kivoText(font.getClassName()), "font");
  // Loading the file succeeded above, so the oversized length is met when the attribute is read,
  // and the error goes to the reader. The model's list stays empty, as the last check shows.
  const KivoRaised size = kivoRaised([&] { read(font, Kivo::sizeTag()); });
  EXPECT_EQ(size.id, 29194) << size.text;
  EXPECT_EQ(read(KivoNode(font.getProperty(Kivo::fontFileTag(), 1)), Kivo::nameTag()), "b");
  EXPECT_EQ(m.getErrorList().Count(), 0u);
}

TEST(KivoNodeProperties, AttributeText) {
  KivoModel m = kivoLoad("<root><font name=\"f\" size=\"9pt\"/></root>");
  // Deriving from KivoNodeImpl gives access to its protected members. No Writer object is ever
  // created.
  struct Writer : KivoNodeImpl {
    static std::string all(KivoNode& n) {
      qvString out;
      // The protected writer reached through a member pointer formed in a subclass.
      void (KivoNodeImpl::*write)(qvString&) = &Writer::writeAttributes;
      (n.nodeImpl()->*write)(out);
      // The two indent calls together add eight spaces after the attributes, and the negative
      // level raises nothing.
      writeIndent(2, out);
      writeIndent(-1, out);
      return kivoText(out);
    }
  };
  KivoNode f = kivoRoot(m)[1];
  // Each attribute is written with a space in front, so the text can follow directly after an
  // element name.
  EXPECT_EQ(Writer::all(f), " name=\"f\" size=\"9pt\"        ");
}

}  // namespace
