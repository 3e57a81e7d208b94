// The data model factory: its six load options, the models it makes under them and the
// empty data skeleton.
#include "lib/formsvc/data/data_factory.h"

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/app_model.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_ns.h"

namespace {

// The string is built on first use, so it does not depend on the order in which static objects of
// different source files are set up.
const qvString& datasetsName() {
  static const qvString name(u"datasets");
  return name;
}

// Both the check in setOption and the cut in newModel take the length of this text, so they agree
// on where the expression starts.
const qvString& startNodeOpen() {
  static const qvString text(u"kivosom(");
  return text;
}

// The order must follow the enum of option indexes in the class. The order inside the first
// pattern matters as well: ignore is choice 1 and preserve is choice 2, and newModel and
// attributesAreValues test for those numbers.
void initOptions(KivoOption* options) {
  options[0] = KivoOption(Kivo::attributesTag(), qvString(u"delegate|ignore|preserve"));
  options[1] = KivoOption(Kivo::recordTag(), qvString(u"%d|%s"));
  options[2] = KivoOption(Kivo::startNodeTag(), qvString(u"%s"));
  options[3] = KivoOption(Kivo::flattenTag(), qvString(u"%b"));
  options[4] = KivoOption(Kivo::excludeNSTag(), qvString(u"%s"));
  options[5] = KivoOption(Kivo::windowTag(), qvString(u"%s"));
}

// A document node has no owner document in the DOM, so it has to be returned as itself.
qvDomDocument documentOf(const qvDomNode& node) {
  if (node.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(node);
  return node.getOwnerDocument();
}

qvString qualified(const char16_t* local) { return qvString(u"kivo:") + qvString(local); }

// An unsigned decimal number of 32 bits; a longer one is refused, not cut down to a window
// it never asked for.
int readUnsigned(const qvString& token, uint32_t& out) {
  if (token.IsEmpty()) return 0;
  uint64_t v = 0;
  for (uint32_t i = 0; i < token.Length(); ++i) {
    const char16_t c = token[i];
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + static_cast<uint64_t>(c - u'0');
    // Testing after each digit keeps v within 32 bits before the next step. The largest value
    // reached is 4294967295 * 10 + 9, which fits easily in 64 bits, so the sum cannot wrap however
    // long the text is.
    if (v > UINT32_MAX) return 0;
  }
  // The result is written only on success, so a refused token leaves the caller's number as it
  // was.
  out = static_cast<uint32_t>(v);
  return 1;
}

}  // namespace

// The options start out blank, and initOptions then gives each one its pattern. The other
// constructor does the same and differs only in passing on the messenger.
KivoDataModelFactoryImpl::KivoDataModelFactoryImpl()
    : KivoModelFactoryImpl(Kivo::dataModel(), Kivo::data(), qvString(u"$data")),
      options_{KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString()),
               KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString()),
               KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString())} {
  initOptions(options_);
}

KivoDataModelFactoryImpl::KivoDataModelFactoryImpl(const qvMessenger& messenger)
    : KivoModelFactoryImpl(Kivo::dataModel(), Kivo::data(), qvString(u"$data"), messenger),
      options_{KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString()),
               KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString()),
               KivoOption(qvString(), qvString()), KivoOption(qvString(), qvString())} {
  initOptions(options_);
}

// Both names also count as prefixes in setOption, so "data_window" and "datasets_window" name the
// same option.
int KivoDataModelFactoryImpl::isRootName(const qvString& text) const {
  return KivoSameName(text, Kivo::data()) || KivoSameName(text, datasetsName());
}

// Without a kivo parent any node is taken as the data root, whatever its name. Below a kivo node
// only "datasets" counts, so a bare "data" element there is not a root, although isRootName
// accepts that name.
int KivoDataModelFactoryImpl::isRootNode(const qvDomNode& node) const {
  const qvDomNode parent = node.getParentNode();
  if (parent.isNull() || !KivoAppModelImpl::isKivoNode(parent)) return 1;
  return KivoSameName(node.getLocalName(), datasetsName());
}

// The skeleton is a datasets element holding one data element, which is marked as a data group.
// The outer element is returned, already attached to the parent.
qvDomNode KivoDataModelFactoryImpl::createDOM(qvDomNode& parent) {
  qvDomDocument doc = documentOf(parent);
  qvDomElement datasets = doc.createElementNS(KivoDataNS::data(), qualified(u"datasets"));
  qvDomElement data = doc.createElementNS(KivoDataNS::data(), qualified(u"data"));
  parent.appendChild(datasets);
  datasets.appendChild(data);
  data.setAttributeNS(KivoDataNS::data(), qualified(u"dataNode"), Kivo::dataGroup());
  return datasets;
}

KivoModelImpl* KivoDataModelFactoryImpl::newModel(KivoNode& parent, qvDomNode& node) {
  // The node passed in serves only to find the document. The model gets a new datasets element,
  // which is not attached to a parent here.
  qvDomElement element = documentOf(node).createElementNS(KivoDataNS::data(), qualified(u"datasets"));
  auto* model = new KivoDataModelImpl(parent.isNull() ? nullptr : parent.nodeImpl(), element);
  // Only ignore and preserve set a mode. With delegate, choice 0, the model keeps the mode it was
  // made with.
  const KivoOption& attributes = options_[kAttributes];
  if (attributes.getMatchingIndex() == 1) model->setAttributeMode(0);
  else if (attributes.getMatchingIndex() == 2) model->setAttributeMode(1);
  const KivoOption& record = options_[kRecord];
  // A number selects records by level and any other text by name: "2" gives level 2 with an empty
  // name, "order" gives level 1 with the name "order".
  if (record.getMatchingIndex() == 0) model->setRecord(record.getInteger(), qvString());
  else if (record.isSet()) model->setRecord(1, record.getString());
  const KivoOption& start = options_[kStartNode];
  if (start.isSet()) {
    const qvString& text = start.getString();
    // For "kivosom(a.b)" the opening is 8 characters and the whole text 12, so 12 - 8 - 1 = 3
    // characters are taken from position 8: "a.b". The subtraction cannot go below zero because
    // setOption refuses shorter texts.
    model->setStartNode(text.Substring(startNodeOpen().Length(), text.Length() - startNodeOpen().Length() - 1));
  }
  if (options_[kFlatten].isSet()) model->setFlatten(options_[kFlatten].getBool());
  if (options_[kExcludeNS].isSet()) model->setExcludeNS(options_[kExcludeNS].getString());
  // The window is taken from the two parsed numbers, not from the option's text.
  if (options_[kWindow].isSet()) model->setWindow(before_, after_);
  // The parent's child array (or the caller's handle) keeps the model from here on.
  return model;
}

// One number stands for both sides and two are given separately: "5" gives 5 before and 5 after,
// "2,3" gives 2 before and 3 after.
void KivoDataModelFactoryImpl::parseWindow(const qvString& name, const qvString& value) {
  uint32_t numbers[2] = {0, 0};
  uint32_t count = 0;
  uint32_t at = 0;
  const uint32_t n = value.Length();
  int bad = n == 0;
  // The loop also runs with at equal to n, so a trailing comma is noticed: "2," leaves an empty
  // second token, which readUnsigned refuses.
  while (!bad && at <= n) {
    uint32_t end = at;
    while (end < n && value[end] != u',') ++end;
    const qvString token = value.Substring(at, end - at);
    uint32_t number = 0;
    // The count is tested first, so a third number is refused before it could be stored past the
    // end of the array.
    if (count == 2 || !readUnsigned(token, number)) bad = 1;
    else numbers[count++] = number;
    at = end + 1;
  }
  // The throw comes before either field is written, so a bad text keeps the earlier window.
  if (bad || count == 0) throw qvExFull(qvFormatPos(KivoDataMsg::kOptionValue, name) << value);
  before_ = numbers[0];
  after_ = count == 2 ? numbers[1] : numbers[0];
}

void KivoDataModelFactoryImpl::setOption(const qvString& given, const qvString& value, int flag) {
  qvString name = given;
  uint32_t at = 0;
  if (name.CharInString(u'_', at, 0)) {
    // For "data_window" the underscore is at 4, the prefix is "data" and the name becomes
    // "window". A leading underscore has no prefix and is refused, and the message shows the name
    // as it was given.
    if (at == 0 || !isRootName(name.Substring(0, at))) throw qvExFull(qvFormatPos(KivoDataMsg::kBadOptionPrefix, given));
    name = name.Substring(at + 1, name.Length() - at - 1);
  }
  // One slot more than there are options, for the null pointer that ends the list.
  KivoOption* list[kOptions + 1];
  for (int i = 0; i < kOptions; ++i) list[i] = &options_[i];
  list[kOptions] = nullptr;
  // The window and the start node are checked before they are kept, so a bad value
  // leaves the option as it was.
  if (KivoSameName(name, Kivo::windowTag())) parseWindow(name, value);
  if (KivoSameName(name, Kivo::startNodeTag())) {
    uint32_t open = 0;
    const int opens = value.FindCase(startNodeOpen(), open, 0) && open == 0;
    // "kivosom(" alone is refused, being no longer than the opening. "kivosom()" passes and stands
    // for an empty expression.
    if (!opens || value.Length() <= startNodeOpen().Length() || value.LastChar() != u')')
      throw qvExFull(qvFormatPos(KivoDataMsg::kOptionValue, name) << value);
  }
  KivoOption::setOptionByArray(qvString(), list, name, value, flag);
  // The parsed window is kept outside the options, so an empty name has to clear it here. A bare
  // prefix such as "data_" also ends up as an empty name.
  if (name.IsEmpty()) before_ = after_ = 0;
}

KivoDataModelFactory::KivoDataModelFactory() : KivoModelFactory(new KivoDataModelFactoryImpl()) {}

KivoDataModelFactory::KivoDataModelFactory(const qvMessenger& messenger)
    : KivoModelFactory(new KivoDataModelFactoryImpl(messenger)) {}

int KivoDataModelFactory::attributesAreValues() const {
  return dataFactoryImpl()->option(KivoDataModelFactoryImpl::kAttributes).getMatchingIndex() == 2;
}

void KivoDataModelFactory::attributesAreValues(int flag) const {
  // A zero flag chooses "ignore", so this setter cannot bring back "delegate"; that takes
  // setOption.
  dataFactoryImpl()->option(KivoDataModelFactoryImpl::kAttributes).setValue(qvString(flag ? u"preserve" : u"ignore"), 0);
}
