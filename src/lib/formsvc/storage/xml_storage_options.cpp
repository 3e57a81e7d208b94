// Option texts and the "kivo" processing instruction.
//
// An option text is a sequence of pairs, separated and surrounded by white space
// (qvString::WhiteSpace):
//
// | part  | form                                                                       |
// |-------|----------------------------------------------------------------------------|
// | name  | every character up to the "=", blanks included; not empty                  |
// | "="   | directly followed by the value's opening quote                             |
// | value | in double or single quotes; it ends at the next quote of the same kind, so |
// |       | a value holds quotes of the other kind only; there is no escape            |
//
// A name without "_", or whose text before the first "_" is exactly "kfd", is an option
// of the storage; any other prefix names the model factory of that root name. Example:
//
//   <?kivo generator="KIVO1_0" APIVersion="1.3.2211.0" data_record='invoice'?>
//
// The instruction stands among the document's children before the document element; a
// document may carry several, which a save merges into the first.
#include <utility>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/storage/kivo_instruction.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_storage.h"

namespace kivosvc {

namespace {

bool isOptionBlank(char16_t c) {
  for (const char16_t* w = qvString::WhiteSpace(); *w; ++w)
    if (*w == c) return true;
  return false;
}

// The document's children before its first element.
template <class Visit>
void forEachBeforeElement(qvDomDocument& doc, Visit visit) {
  qvDomNode next;
  for (qvDomNode c = doc.getFirstChild(); !c.isNull(); c = next) {
    next = c.getNextSibling();
    if (c.getNodeType() == qvDomNode::ELEMENT_NODE) return;
    visit(c);
  }
}

bool isInstruction(const qvDomNode& node, const qvString& target) {
  return node.getNodeType() == qvDomNode::PROCESSING_INSTRUCTION_NODE && KivoSameName(node.getNodeName(), target);
}

}  // namespace

OptionText::OptionText(const qvString& text) : text_(text) { skipWhiteSpace(); }

void OptionText::skipWhiteSpace() {
  while (at_ < text_.Length() && isOptionBlank(text_[at_])) ++at_;
}

OptionText::Step OptionText::next() {
  const uint32_t length = text_.Length();
  if (at_ >= length) return kEnd;
  uint32_t equals = 0;
  if (!text_.CharInString(u'=', equals, at_)) {
    problem_ = text_.Substring(at_, length - at_);
    return kMalformed;
  }
  name_ = text_.Substring(at_, equals - at_);
  problem_ = name_;
  // An empty name would reach KivoOption as "reset every option": no text may ask that.
  if (name_.IsEmpty()) {
    problem_ = text_.Substring(at_, length - at_);
    return kMalformed;
  }
  if (equals + 1 >= length) return kMalformed;
  const char16_t quote = text_[equals + 1];
  if (quote != u'"' && quote != u'\'') return kMalformed;
  uint32_t close = 0;
  if (!text_.CharInString(quote, close, equals + 2)) return kMalformed;
  valueStart_ = equals + 2;
  valueEnd_ = close;
  value_ = text_.Substring(valueStart_, valueEnd_ - valueStart_);
  at_ = close + 1;
  skipWhiteSpace();
  return kPair;
}

qvString collectInstruction(qvDomDocument& doc, const qvString& target) {
  qvDomProcessingInstruction first;
  qvString data;
  forEachBeforeElement(doc, [&](qvDomNode& c) {
    if (!isInstruction(c, target)) return;
    qvDomProcessingInstruction pi(static_cast<const qvObjWrap&>(c));
    if (first.isNull()) {
      first = pi;
      data = pi.getData();
      return;
    }
    data += qvString(u" ") + pi.getData();
    doc.removeChild(c);
  });
  if (first.isNull()) return qvString();
  first.setData(data);
  return data;
}

void setInstruction(qvDomDocument& doc, const qvString& target, const qvString& data) {
  qvDomProcessingInstruction found;
  forEachBeforeElement(doc, [&](qvDomNode& c) {
    if (found.isNull() && isInstruction(c, target)) found = qvDomProcessingInstruction(static_cast<const qvObjWrap&>(c));
  });
  if (!found.isNull()) {
    found.setData(data);
    return;
  }
  qvDomProcessingInstruction made = doc.createProcessingInstruction(target, data);
  doc.insertBefore(made, doc.getFirstChild());
}

qvString quotedPair(const qvString& name, const qvString& value) {
  const char16_t quote = value.CharInString(u'"') ? u'\'' : u'"';
  if (quote == u'\'' && value.CharInString(u'\'')) throw qvExFull(qvFormat(kOptionText) << value);
  const qvString mark(&quote, 1);
  return name + qvString(u"=") + mark + value + mark;
}

qvString setPairInData(const qvString& data, const qvString& name, const qvString& value) {
  // Only a pair's own name matches: "name=" inside a value or at the end of a longer name
  // is not that pair. Pairs after a malformed stretch cannot be told apart and are left.
  OptionText pairs(data);
  while (pairs.next() == OptionText::kPair) {
    if (!KivoSameName(pairs.name(), name)) continue;
    const char16_t quote = data[pairs.valueStart() - 1];
    if (!value.CharInString(quote))
      return data.Substring(0, pairs.valueStart()) + value + data.Substring(pairs.valueEnd(), data.Length() - pairs.valueEnd());
    // The value needs the other kind of quote: the whole pair is written anew.
    const uint32_t start = pairs.valueStart() - 2 - name.Length();
    return data.Substring(0, start) + quotedPair(name, value) +
           data.Substring(pairs.valueEnd() + 1, data.Length() - pairs.valueEnd() - 1);
  }
  qvString out = data;
  if (!out.IsEmpty()) out += qvString(u" ");
  return out + quotedPair(name, value);
}

}  // namespace kivosvc

void KivoXMLStorage::setOptions(const qvString& text, KivoModelImpl* model, int fromDocument, qvDomDocument* doc) {
  kivosvc::OptionText pairs(text);
  for (;;) {
    const kivosvc::OptionText::Step step = pairs.next();
    if (step == kivosvc::OptionText::kEnd) return;
    if (step == kivosvc::OptionText::kMalformed) throw qvExFull(qvFormat(kivosvc::kOptionText) << pairs.problem());
    applyPair(pairs.name(), pairs.value(), model, fromDocument);
    afterPair(model, doc);
  }
}

void KivoXMLStorage::applyPair(const qvString& name, const qvString& value, KivoModelImpl* model, int fromDocument) {
  uint32_t underscore = 0;
  const int prefixed = name.CharInString(u'_', underscore, 0);
  const int own = !prefixed || KivoSameName(name.Substring(0, underscore), rootName());
  if (!own) {
    setModelOption(model, name, value, 0);
    return;
  }
  // Option names are matched as KivoOption matches them, without regard to case.
  const qvString optionName = prefixed ? name.Substring(underscore + 1, name.Length() - underscore - 1) : name;
  if (fromDocument && optionName == options_[kXSL].getName()) {
    // Data may not choose a stylesheet to run: the pair is reported and left out.
    model->addErrorList(qvExFull(qvFormat(kivosvc::kDocumentStylesheet) << value));
    return;
  }
  setOption(name, value, 0);
}

void KivoXMLStorage::afterPair(KivoModelImpl* model, qvDomDocument* doc) {
  if (options_[kSetPI].isSet()) {
    qvString rest = options_[kSetPI].getString();
    options_[kSetPI].reset();
    qvString target;
    rest.ParseToken(target);
    rest.TrimStart();
    qvDomDocument into = doc ? *doc : model->domDocument();
    kivosvc::setInstruction(into, target, rest);
  }
  if (options_[kKivoOption].isSet()) {
    const qvString more = options_[kKivoOption].getString();
    options_[kKivoOption].reset();
    qvDomDocument into = doc ? *doc : model->domDocument();
    qvString data = kivosvc::collectInstruction(into, Kivo::kivoTag());
    if (!data.IsEmpty()) data += qvString(u" ");
    kivosvc::setInstruction(into, Kivo::kivoTag(), data + more);
  }
}
