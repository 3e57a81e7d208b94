// The script behaviour every forms object falls back on.
#include <gtest/gtest.h>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoobject.h"
#include "lib/forms/tests/raised.h"

namespace {

// Overrides just the class name, so every script read, write and call the tests make reaches the
// behaviour inherited from KivoObjectImpl.
class PlainScriptable : public KivoObjectImpl {
 public:
  explicit PlainScriptable(const qvString& className) : className_(className) {}
  const qvString& getClassName() const override { return className_; }

 private:
  // Held as a member because getClassName returns a reference, which has to stay valid after the
  // call.
  qvString className_;
};

class PlainHandle : public KivoObject {
 public:
  explicit PlainHandle(const qvString& className) : KivoObject(new PlainScriptable(className)) {}
};

TEST(KivoObject, ClassNameIsReadAndNeverWritten) {
  PlainHandle node(Kivo::fontTag());
  EXPECT_EQ(kivoText(node.getScriptProperty(u"className").getString()), "font");
  KivoArg value;
  value.setString(u"fill");
  // The value is an ordinary string, so it is the name that gets refused. The id is the one that
  // writing an unknown name such as "weight" raises in the next test.
  const KivoRaised r = kivoRaised([&] { node.setScriptProperty(u"className", value); });
  EXPECT_EQ(r.id, 29189);
  EXPECT_NE(r.text.find("font"), std::string::npos);
  EXPECT_NE(r.text.find("className"), std::string::npos);
}

TEST(KivoObject, RefusedNamesCarryClassAndName) {
  PlainHandle node(Kivo::fontTag());
  const KivoArg value;
  const struct {
    const char* what;
    // Captures node and value by reference; both are declared before the table and outlive it.
    std::function<void()> call;
    uint16_t id;
    // Null in the rows with an empty name: there is nothing to look for in the message, so only
    // the class name is checked.
    const char* name;
  } cases[] = {
      {"read", [&] { node.getScriptProperty(u"weight"); }, 29187, "weight"},
      {"read empty", [&] { node.getScriptProperty(u""); }, 29188, nullptr},
      {"read other case", [&] { node.getScriptProperty(u"classname"); }, 29187, "classname"},
      {"write", [&] { node.setScriptProperty(u"weight", value); }, 29189, "weight"},
      {"write empty", [&] { node.setScriptProperty(u"", value); }, 29190, nullptr},
      {"call", [&] { node.invokeFunction(u"resolve", &value, 1); }, 29191, "resolve"},
      {"call empty", [&] { node.invokeFunction(u"", nullptr, 0); }, 29192, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KivoRaised r = kivoRaised(c.call);
    EXPECT_EQ(r.id, c.id);
    EXPECT_NE(r.text.find("font"), std::string::npos) << r.text;
    if (c.name) {
      EXPECT_NE(r.text.find(c.name), std::string::npos) << r.text;
    }
  }
}

TEST(KivoObject, SameClassOnlyByTheVocabularyBlock) {
  // The handles a and b are built from the same tag, while separate holds equal text in a string
  // of its own. Equal text is not enough: separate fails against the tag and against a, and a
  // fails against a fresh "font".
  PlainHandle a(Kivo::fontTag()), b(Kivo::fontTag()), separate(qvString(u"font"));
  EXPECT_TRUE(a.isSameClass(Kivo::fontTag()));
  EXPECT_TRUE(a.isSameClass(b));
  EXPECT_FALSE(separate.isSameClass(Kivo::fontTag()));
  EXPECT_FALSE(a.isSameClass(separate));
  EXPECT_FALSE(a.isSameClass(qvString(u"font")));
}

TEST(KivoObject, FromWrapperChecksTheKind) {
  const PlainHandle node(Kivo::fontTag());
  // Braces are needed: with parentheses this would declare a function named same that takes a
  // qvObjWrap.
  const KivoObject same{qvObjWrap(node)};
  EXPECT_EQ(same, node);
  EXPECT_TRUE(KivoObject(qvObjWrap()).isNull());
  // A wrapped boolean is not a forms object and raises, while the empty wrapper above gives a null
  // handle without an error.
  EXPECT_EQ(kivoRaised([] { KivoObject{qvObjWrap(KivoBool(1))}; }).id, 16985);
}

}  // namespace
