// Merging configuration models: single settings overwritten, repeatable settings and
// sections added, empty texts leaving the target alone, errors carried over.
#include <gtest/gtest.h>

#include "lib/forms/kivo.h"
#include "lib/formsvc/configuration/tests/config_fixture.h"

namespace {

// The "to" texts of the "log" sections under the path, in order.
std::vector<std::string> logTargets(const KivoConfigurationModel& model, const char* path) {
  // The result has one entry per section, in section order, so a test can compare the whole list
  // and catch a wrong order as well as a wrong count.
  std::vector<std::string> out;
  KivoNodeList logs = model.resolveAll(qvString(path));
  // KivoNodeList counts from 1, so the loop runs through length() inclusive.
  for (unsigned i = 1; i <= logs.length(); ++i) {
    KivoNode to = logs.item(i).resolve(qvString(u"to"));
    out.push_back(to.isNull() ? "<none>" : cfgText(KivoConfigurationValue(static_cast<const qvObjWrap&>(to)).getValue()));
  }
  return out;
}

// The base has one log section and the other model two. Sections of this kind are never matched up
// and overwritten: the base's own comes first and the two new ones follow in their source order,
// giving file, memory, stdout.
TEST(KivoConfigurationMerge, LogSectionsAreAdded) {
  auto base = cfgLoad("<config><pa><common><log><to>file</to><uri>a.log</uri></log></common></pa></config>");
  auto over = cfgLoad("<config><pa><common><log><to>memory</to></log><log><to>stdout</to></log></common></pa></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(logTargets(base->model, "config.pa.common.log[*]"), (std::vector<std::string>{"file", "memory", "stdout"}));
  // The copies belong to the target: its document holds them and they resolve there.
  KivoNode added = base->model.resolve(qvString(u"config.pa.common.log[2].to"));
  // This has to be an ASSERT, since the next two checks call through the node and would
  // dereference null if the path did not resolve.
  ASSERT_FALSE(added.isNull());
  // Comparing object pointers tells a copy from a borrowed node: a node merely linked in from the
  // other model would still name that model as its own.
  EXPECT_EQ(added.getModel().getObjPtr(), base->model.getObjPtr());
  EXPECT_TRUE(added.nodeImpl()->getDomPeer().getOwnerDocument() == base->doc);
}

// Three cases in one merge: copies has a text on both sides (3 becomes 2), destination is empty in
// the incoming model, and collation exists only there.
TEST(KivoConfigurationMerge, SingleValuesAreOverwritten) {
  auto base = cfgLoad("<config><pa><copies>3</copies><destination>pdf</destination></pa></config>");
  auto over = cfgLoad("<config><pa><copies>2</copies><destination/><collation>sorted</collation></pa></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "2");
  // An empty text changes nothing; a missing value is made.
  EXPECT_EQ(cfgValue(base->model, "config.pa.destination"), "pdf");
  EXPECT_EQ(cfgValue(base->model, "config.pa.collation"), "sorted");
  // The value alone would not show a second copies element added behind the first, so the number
  // of matches is checked too.
  EXPECT_EQ(base->model.resolveAll(qvString(u"config.pa.copies[*]")).length(), 1u);
}

// The message key is repeatable as a whole. The incoming message becomes a second entry with both
// its children, and is not folded into the message that is already there.
TEST(KivoConfigurationMerge, MessageKeyIsAppended) {
  auto base = cfgLoad(
      "<config><quillex><common><messaging><message><msgId>29230</msgId></message></messaging></common></quillex></config>");
  auto over = cfgLoad(
      "<config><quillex><common><messaging><message><msgId>29231</msgId><severity>WARNING</severity></message>"
      "</messaging></common></quillex></config>");
  base->model.mergeModel(over->model);
  KivoNodeList messages = base->model.resolveAll(qvString(u"config.quillex.common.messaging.message[*]"));
  ASSERT_EQ(messages.length(), 2u);
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.messaging.message[1].msgId"), "29230");
  // The first message had no severity and must not gain one. If the two messages were matched up,
  // WARNING would land here.
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.messaging.message[1].severity"), "<none>");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.messaging.message[2].msgId"), "29231");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.messaging.message[2].severity"), "WARNING");
}

// The same rule holds for a repeatable single value, not just for a section with children:
// excludeNS keeps urn:a at position 1 and takes urn:b at position 2, where copies would have been
// overwritten.
TEST(KivoConfigurationMerge, RepeatableValuesAreAdded) {
  auto base = cfgLoad("<config><quillex><common><data><excludeNS>urn:a</excludeNS></data></common></quillex></config>");
  auto over = cfgLoad("<config><quillex><common><data><excludeNS>urn:b</excludeNS></data></common></quillex></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.excludeNS[1]"), "urn:a");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.excludeNS[2]"), "urn:b");
}

// The base has only an empty pa, so the whole quillex branch has to be built on the way down:
// common first, then both a repeatable log and a plain data section below it.
TEST(KivoConfigurationMerge, MissingSectionsAreMade) {
  auto base = cfgLoad("<config><pa/></config>");
  auto over = cfgLoad("<config><quillex><common><log><to>memory</to></log><data><uri>d.xml</uri></data></common></quillex></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.uri"), "d.xml");
  EXPECT_EQ(logTargets(base->model, "config.quillex.common.log[*]"), std::vector<std::string>{"memory"});
}

// A full built-in text serves as the base and a small text is laid over it. Settings named in the
// small text win, and those it leaves out, such as flatten, keep the base's value. The small text
// is wrapped in a kivo root, while the other tests here start at config.
TEST(KivoConfigurationMerge, OverTheImportBuiltInText) {
  auto base = cfgLoad(cfgFixture("import_builtin.kci"));
  auto over = cfgLoad(
      "<kivo><config><quillex><common><data><uri>orders.xml</uri><record>order</record></data>"
      "<log><to>memory</to></log></common><useDataGroup>1</useDataGroup></quillex><pa><copies>2</copies></pa></config></kivo>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgErrorIds(base->model), std::vector<int>());
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.uri"), "orders.xml");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.record"), "order");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.common.data.flatten"), "0");
  EXPECT_EQ(cfgValue(base->model, "config.quillex.useDataGroup"), "1");
  EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "2");
  // The built-in text brings a log section of its own whose target is "null". Log sections are
  // added, so that entry stays in front of the new "memory" one.
  EXPECT_EQ(logTargets(base->model, "config.quillex.common.log[*]"), (std::vector<std::string>{"null", "memory"}));
  // The prototype is left as it was.
  qvObjArrayList protos = base->model.configImpl()->getProtos();
  ASSERT_EQ(protos.size(), 1u);
  // The path is relative to the prototype, so it starts at common and not at config.
  KivoNode uri = KivoNode(protos.get(0)).resolve(qvString(u"common.data.uri"));
  ASSERT_FALSE(uri.isNull());
  // The live data.uri now reads orders.xml while the prototype's is still empty. A merge that
  // wrote through to the prototype would show the new text here.
  EXPECT_EQ(cfgText(KivoConfigurationValue(static_cast<const qvObjWrap&>(uri)).getValue()), "");
}

// Each text has one thing the grammar does not know: the element bogus in the base and the
// attribute "wrong" in the other. The merged model reports both, and the copies value beside the
// unknown attribute is still taken.
TEST(KivoConfigurationMerge, ErrorsAreCarriedOverAndNullMergesNothing) {
  auto base = cfgLoad("<config><pa><bogus/></pa></config>");
  auto over = cfgLoad("<config><pa><copies wrong=\"1\">4</copies></pa></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgErrorIds(base->model), (std::vector<int>{29203, 29226}));
  EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "4");
  // A null model is a valid argument: it raises nothing, leaves the values alone and does not
  // repeat the errors already in the list.
  KivoConfigurationModel none;
  base->model.mergeModel(none);
  EXPECT_EQ(cfgErrorIds(base->model), (std::vector<int>{29203, 29226}));
  EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "4");
}

// A model merged over itself doubles its repeatable entries once and ends.
TEST(KivoConfigurationMerge, OverItself) {
  // Source and target are the same tree here, so a walk that followed the growing list would meet
  // its own additions. One log must become two, while copies, a single value, is overwritten with
  // its own text.
  auto base = cfgLoad("<config><pa><common><log><to>file</to></log></common><copies>2</copies></pa></config>");
  base->model.mergeModel(base->model);
  EXPECT_EQ(logTargets(base->model, "config.pa.common.log[*]"), (std::vector<std::string>{"file", "file"}));
  EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "2");
}

// Both the key and the value inside it carry validate="0" on both sides. The incoming "b" replaces
// "a" as it would for any single setting.
TEST(KivoConfigurationMerge, RegisteredElementsMerge) {
  auto base = cfgLoad("<config><pa validate=\"0\"><siteMode validate=\"0\">a</siteMode></pa></config>");
  auto over = cfgLoad("<config><pa validate=\"0\"><siteMode validate=\"0\">b</siteMode></pa></config>");
  base->model.mergeModel(over->model);
  EXPECT_EQ(cfgValue(base->model, "config.pa.siteMode"), "b");
}

}  // namespace

namespace {

// A setting outside the grammar, loaded unchecked (validate="0"), merges over a base that
// lacks it as it loads alone: the value is made at its path with its text, and a key of
// such settings comes with its values; the base's own settings stay, and the merge adds no
// error.
TEST(KivoConfigurationMerge, UncheckedSettingsTheBaseLacksAreMade) {
  // The first case is a lone value below pa. The second is a key, site, holding a value, room, so
  // the merge has to make two levels.
  struct Case {
    const char* over;
    const char* path;
    const char* text;
  } cases[] = {
      {"<config><pa><custom validate=\"0\">txt</custom></pa></config>", "config.pa.custom", "txt"},
      {"<config><pa><site validate=\"0\"><room validate=\"0\">B2</room></site></pa></config>", "config.pa.site.room", "B2"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The trace puts the case index into any failure message, since the checks below are shared by
    // both cases.
    SCOPED_TRACE("case " + std::to_string(i));
    // The text is loaded by itself first. If this check fails, the loader is at fault and not the
    // merge, so the case stops here.
    auto alone = cfgLoad(cases[i].over);
    ASSERT_EQ(cfgValue(alone->model, cases[i].path), cases[i].text);
    auto base = cfgLoad("<config><pa><copies>3</copies></pa></config>");
    // The count is taken before the merge because the errors of the incoming model are added to
    // this same list.
    const uint32_t errorsBefore = base->model.getErrorList().Count();
    auto over = cfgLoad(cases[i].over);
    EXPECT_NO_THROW(base->model.mergeModel(over->model));
    EXPECT_EQ(cfgValue(base->model, cases[i].path), cases[i].text);
    EXPECT_EQ(cfgValue(base->model, "config.pa.copies"), "3");
    // Errors carried over from the incoming model are expected, so the total is the sum of the two
    // lists and not simply the base's earlier count.
    EXPECT_EQ(base->model.getErrorList().Count(), errorsBefore + over->model.getErrorList().Count());
  }
}

}  // namespace
