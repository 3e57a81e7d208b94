// The configuration grammar as tables: the 60 element classes in creation order with their
// kinds, the child relations of the root and of each key (every value takes one text), the
// children that "proto" elements may hold, and the 14 default texts.
//
//   kind    nodes                       valid attributes
//   root    "config"                    none
//   key     elements holding elements   "id", "use", "useType", "validate", "desc"
//   value   elements holding one text   the same five
#include "lib/formsvc/configuration/config_grammar.h"

#include "lib/forms/kivo.h"

namespace kivocfg {

namespace {

// "format" has no zero-or-more relation in the vocabulary: the proto schema makes its own.
const KivoChildReln& FormatChild() {
  // Built by the lambda on the first call and kept until the program ends. protoChildren() stores
  // the address of this object, so a plain local here would leave a dangling pointer in that
  // table.
  static const KivoChildReln reln = [] {
    KivoChildReln r;
    r.init(Kivo::cfgFormatTag(), Kivo::zeroOrMore, 1);
    return r;
  }();
  return reln;
}

}  // namespace

// The child lists are declared before the rows because the rows point at them. Everything is a
// function-local static, so the Kivo accessors run on the first call and not during start-up, when
// the statics of other source files might not exist yet. The arrays stay in place afterwards, and
// callers may keep pointers into them.
const GrammarEntry* grammarEntries() {
  // The root takes prototypes and the three agent sections, nothing else. A checked "uri" placed
  // directly under "config" is therefore refused: the load puts an error in the model's list and
  // skips the element with its content.
  static const KivoChildReln* const k_config[] = {&Kivo::protoChild(), &Kivo::presentationAgentProp(), &Kivo::transactionProcessorProp(), &Kivo::QuillexProp(), nullptr};
  // "log" uses the relation that protoChildren() also lists, which is zero or more, while its
  // neighbours use separate Prop relations. A merge decides by this occurrence: a repeatable "log"
  // is appended as a deep copy, not matched with one already there.
  static const KivoChildReln* const k_common[] = {&Kivo::uriProp(), &Kivo::xslProp(), &Kivo::dataProp(), &Kivo::templateProp(), &Kivo::logChild(), &Kivo::messagingProp(), nullptr};
  // "excludeNS" is repeatable here. As it is a value, a merge adds each non-empty text as a new
  // occurrence and does not overwrite an earlier one.
  static const KivoChildReln* const k_data[] = {&Kivo::uriProp(), &Kivo::xslProp(), &Kivo::flattenProp(), &Kivo::recordProp(), &Kivo::excludeNSChild(), &Kivo::startNodeProp(), &Kivo::attributesProp(), &Kivo::windowProp(), &Kivo::incrementalLoadProp(), nullptr};
  static const KivoChildReln* const k_template[] = {&Kivo::uriProp(), &Kivo::xslProp(), &Kivo::baseProp(), nullptr};
  static const KivoChildReln* const k_xsl[] = {&Kivo::uriProp(), &Kivo::debugProp(), nullptr};
  // "debug" is a key although it holds a single setting: its text sits one level down, in "uri".
  // Text written straight into "debug" has no relation in this list.
  static const KivoChildReln* const k_debug[] = {&Kivo::uriProp(), nullptr};
  static const KivoChildReln* const k_pa[] = {&Kivo::commonProp(), &Kivo::outputProp(), &Kivo::destinationProp(), &Kivo::copiesProp(), &Kivo::collationProp(), &Kivo::faxProp(), &Kivo::pdfProp(), &Kivo::pclProp(), &Kivo::psProp(), nullptr};
  // "format" is single here through formatProp(), whereas a "proto" may hold several through
  // FormatChild(). The two relations name the same class but differ in occurrence, so they can't
  // be swapped.
  static const KivoChildReln* const k_output[] = {&Kivo::compatibilityProp(), &Kivo::formatProp(), &Kivo::uriProp(), nullptr};
  static const KivoChildReln* const k_tp[] = {&Kivo::kprProp(), nullptr};
  // "common" and "output" are the same relations that k_pa holds, and each class has one row
  // below. A child added to k_common or k_output is thus accepted under both agents.
  static const KivoChildReln* const k_quillex[] = {&Kivo::commonProp(), &Kivo::outputProp(), &Kivo::allFieldsGlobalProp(), &Kivo::useDataGroupProp(), &Kivo::useFormCommandProp(), &Kivo::orderProp(), &Kivo::codepageProp(), &Kivo::suppressBannerProp(), &Kivo::enhancedRichTextProp(), &Kivo::enhancedRichTextPreambleProp(), &Kivo::paragraphEndProp(), &Kivo::lineEndProp(), &Kivo::legacyParmsProp(), &Kivo::lineHeightCommandProp(), &Kivo::supportsStrikeProp(), &Kivo::richTextSpanPushPopProp(), &Kivo::useEndGroupProp(), &Kivo::startGroupPrefixProp(), &Kivo::endGroupPrefixProp(), &Kivo::rspProp(), nullptr};
  static const KivoChildReln* const k_rsp[] = {&Kivo::uriProp(), nullptr};
  static const KivoChildReln* const k_kpr[] = {&Kivo::uriProp(), &Kivo::xslProp(), nullptr};
  static const KivoChildReln* const k_log[] = {&Kivo::toProp(), &Kivo::uriProp(), &Kivo::xslProp(), &Kivo::modeProp(), nullptr};
  // Since "message" is repeatable, merging appends it whole and does not compare "msgId". If both
  // models hold a message with the same id but another severity, the result has two "message"
  // keys, the merged one last.
  static const KivoChildReln* const k_messaging[] = {&Kivo::messageChild(), nullptr};
  static const KivoChildReln* const k_message[] = {&Kivo::msgIdProp(), &Kivo::severityProp(), nullptr};
  static const KivoChildReln* const k_fax[] = {&Kivo::faxNumberProp(), nullptr};
  static const KivoChildReln* const k_pdf[] = {&Kivo::interactiveProp(), &Kivo::submitUrlProp(), &Kivo::kcsProp(), &Kivo::versionProp(), nullptr};
  // One list serves "kcs" wherever it occurs, under "pdf", "pcl" and "ps" alike, because children
  // belong to the class and not to the place where it is used.
  static const KivoChildReln* const k_kcs[] = {&Kivo::uriProp(), &Kivo::xslProp(), nullptr};
  static const KivoChildReln* const k_pcl[] = {&Kivo::kcsProp(), nullptr};
  static const KivoChildReln* const k_ps[] = {&Kivo::kcsProp(), nullptr};
  // Row order is the creation order, so a new class should not be slipped in without regard to it.
  // A class also needs a relation in its parent's list above, and one in protoChildren() if
  // prototypes of it are wanted. "proto" has no row: the root's list names it, and its own
  // children come from protoChildren().
  static const GrammarEntry entries[] = {
      {&Kivo::configTag(), kKivoConfigRoot, k_config},
      {&Kivo::commonTag(), kKivoConfigKey, k_common},
      {&Kivo::dataTag(), kKivoConfigKey, k_data},
      {&Kivo::cfgTemplateTag(), kKivoConfigKey, k_template},
      {&Kivo::uriTag(), kKivoConfigValue, nullptr},
      {&Kivo::modeTag(), kKivoConfigValue, nullptr},
      {&Kivo::compatibilityTag(), kKivoConfigValue, nullptr},
      {&Kivo::xslTag(), kKivoConfigKey, k_xsl},
      {&Kivo::debugTag(), kKivoConfigKey, k_debug},
      {&Kivo::xslRefTag(), kKivoConfigValue, nullptr},
      {&Kivo::baseTag(), kKivoConfigValue, nullptr},
      {&Kivo::flattenTag(), kKivoConfigValue, nullptr},
      {&Kivo::recordTag(), kKivoConfigValue, nullptr},
      {&Kivo::excludeNSTag(), kKivoConfigValue, nullptr},
      {&Kivo::startNodeTag(), kKivoConfigValue, nullptr},
      {&Kivo::attributesTag(), kKivoConfigValue, nullptr},
      {&Kivo::windowTag(), kKivoConfigValue, nullptr},
      {&Kivo::incrementalLoadTag(), kKivoConfigValue, nullptr},
      {&Kivo::presentationAgentTag(), kKivoConfigKey, k_pa},
      {&Kivo::outputTag(), kKivoConfigKey, k_output},
      {&Kivo::transactionProcessorTag(), kKivoConfigKey, k_tp},
      {&Kivo::QuillexTag(), kKivoConfigKey, k_quillex},
      {&Kivo::rspTag(), kKivoConfigKey, k_rsp},
      {&Kivo::allFieldsGlobalTag(), kKivoConfigValue, nullptr},
      {&Kivo::useDataGroupTag(), kKivoConfigValue, nullptr},
      {&Kivo::useFormCommandTag(), kKivoConfigValue, nullptr},
      {&Kivo::orderTag(), kKivoConfigValue, nullptr},
      {&Kivo::codepageTag(), kKivoConfigValue, nullptr},
      {&Kivo::suppressBannerTag(), kKivoConfigValue, nullptr},
      {&Kivo::enhancedRichTextTag(), kKivoConfigValue, nullptr},
      {&Kivo::enhancedRichTextPreambleTag(), kKivoConfigValue, nullptr},
      {&Kivo::paragraphEndTag(), kKivoConfigValue, nullptr},
      {&Kivo::lineEndTag(), kKivoConfigValue, nullptr},
      {&Kivo::legacyParmsTag(), kKivoConfigValue, nullptr},
      {&Kivo::lineHeightCommandTag(), kKivoConfigValue, nullptr},
      {&Kivo::supportsStrikeTag(), kKivoConfigValue, nullptr},
      {&Kivo::richTextSpanPushPopTag(), kKivoConfigValue, nullptr},
      {&Kivo::useEndGroupTag(), kKivoConfigValue, nullptr},
      {&Kivo::startGroupPrefixTag(), kKivoConfigValue, nullptr},
      {&Kivo::endGroupPrefixTag(), kKivoConfigValue, nullptr},
      {&Kivo::kprTag(), kKivoConfigKey, k_kpr},
      {&Kivo::destinationTag(), kKivoConfigValue, nullptr},
      {&Kivo::submitUrlTag(), kKivoConfigValue, nullptr},
      {&Kivo::cfgFormatTag(), kKivoConfigValue, nullptr},
      {&Kivo::toTag(), kKivoConfigValue, nullptr},
      {&Kivo::logTag(), kKivoConfigKey, k_log},
      {&Kivo::messagingTag(), kKivoConfigKey, k_messaging},
      {&Kivo::messageTag(), kKivoConfigKey, k_message},
      {&Kivo::msgIdTag(), kKivoConfigValue, nullptr},
      {&Kivo::severityTag(), kKivoConfigValue, nullptr},
      {&Kivo::copiesTag(), kKivoConfigValue, nullptr},
      {&Kivo::collationTag(), kKivoConfigValue, nullptr},
      {&Kivo::faxTag(), kKivoConfigKey, k_fax},
      {&Kivo::faxNumberTag(), kKivoConfigValue, nullptr},
      {&Kivo::pdfTag(), kKivoConfigKey, k_pdf},
      {&Kivo::interactiveTag(), kKivoConfigValue, nullptr},
      {&Kivo::cfgVersionTag(), kKivoConfigValue, nullptr},
      {&Kivo::kcsTag(), kKivoConfigKey, k_kcs},
      {&Kivo::pclTag(), kKivoConfigKey, k_pcl},
      {&Kivo::psTag(), kKivoConfigKey, k_ps},
      {nullptr, 0, nullptr},
  };
  // Walk the rows until the name is null. A null child list is no end mark, since values have one
  // too: the fifth row, "uri", would already stop such a loop.
  return entries;
}

// A flat list, whatever the depth at which a class normally sits, so that a prototype of
// "faxNumber" stands directly in "proto" without a "fax" around it. Many prototypes of one class
// can stand side by side because "use" picks them by class and id. "config" is left out, in line
// with the loader's refusal of a model inside a model.
const KivoChildReln* const* protoChildren() {
  // Filling this array calls FormatChild(), which builds its own static at that moment. The
  // nesting is sound because FormatChild() does not call back into this function.
  static const KivoChildReln* const children[] = {
      &Kivo::commonChild(),
      &Kivo::dataChild(),
      &Kivo::uriChild(),
      &Kivo::xslChild(),
      &Kivo::xslRefChild(),
      &Kivo::debugChild(),
      &Kivo::modeChild(),
      &Kivo::compatibilityChild(),
      &Kivo::baseChild(),
      &Kivo::pdfChild(),
      &Kivo::psChild(),
      &Kivo::pclChild(),
      &Kivo::kcsChild(),
      &Kivo::urlChild(),
      &Kivo::versionChild(),
      &Kivo::submitUrlChild(),
      &Kivo::interactiveChild(),
      &Kivo::faxChild(),
      &Kivo::faxNumberChild(),
      &Kivo::collationChild(),
      &Kivo::copiesChild(),
      &Kivo::logChild(),
      &Kivo::messagingChild(),
      &Kivo::messageChild(),
      &Kivo::msgIdChild(),
      &Kivo::severityChild(),
      &FormatChild(),
      &Kivo::toChild(),
      &Kivo::destinationChild(),
      &Kivo::outputChild(),
      &Kivo::templateChild(),
      &Kivo::attributesChild(),
      &Kivo::startNodeChild(),
      &Kivo::excludeNSChild(),
      &Kivo::recordChild(),
      &Kivo::flattenChild(),
      &Kivo::presentationAgentChild(),
      &Kivo::transactionProcessorChild(),
      &Kivo::kprChild(),
      &Kivo::windowChild(),
      &Kivo::incrementalLoadChild(),
      &Kivo::QuillexChild(),
      &Kivo::allFieldsGlobalChild(),
      &Kivo::useDataGroupChild(),
      &Kivo::useFormCommandChild(),
      &Kivo::orderChild(),
      &Kivo::codepageChild(),
      &Kivo::suppressBannerChild(),
      &Kivo::enhancedRichTextChild(),
      &Kivo::enhancedRichTextPreambleChild(),
      &Kivo::paragraphEndChild(),
      &Kivo::lineEndChild(),
      &Kivo::legacyParmsChild(),
      &Kivo::lineHeightCommandChild(),
      &Kivo::supportsStrikeChild(),
      &Kivo::richTextSpanPushPopChild(),
      &Kivo::useEndGroupChild(),
      &Kivo::startGroupPrefixChild(),
      &Kivo::endGroupPrefixChild(),
      &Kivo::rspChild(),
      nullptr};
  // The list ends at the first null pointer; no count is given with it.
  return children;
}

// Pairs a class with the text that an empty element of it receives on loading: an empty "copies"
// becomes a value holding "1". An element that is absent gets nothing from the loader. The added
// text is a real node, so when that model is merged over another, the empty "copies" sets "1"
// there and does not count as a value without text.
const DefaultText* defaultTexts() {
  // Each name is one of the value classes in grammarEntries(), which take a text. The entry "null"
  // for "format" and "to" is a four-letter string, not a missing text, and a merge carries it over
  // like any other.
  static const DefaultText texts[] = {
      {&Kivo::flattenTag(), u"0"},
      {&Kivo::collationTag(), u"none"},
      {&Kivo::copiesTag(), u"1"},
      {&Kivo::attributesTag(), u"ignore"},
      {&Kivo::cfgFormatTag(), u"null"},
      {&Kivo::cfgVersionTag(), u"1.3"},
      {&Kivo::interactiveTag(), u"0"},
      {&Kivo::modeTag(), u"append"},
      {&Kivo::compatibilityTag(), u"5.4"},
      {&Kivo::useEndGroupTag(), u"0"},
      {&Kivo::toTag(), u"null"},
      {&Kivo::severityTag(), u"FATAL_ERROR"},
      {&Kivo::paragraphEndTag(), u"itccr"},
      {&Kivo::lineEndTag(), u"itccr"},
      {nullptr, nullptr},
  };
  // The texts are string literals, so the pointers stay valid for the whole run. The last pair has
  // a null name and a null text.
  return texts;
}

}  // namespace kivocfg
