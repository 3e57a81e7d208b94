#include "lib/xmldata/xml_to_dat_walk.h"

#include <iterator>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

const char16_t kVorlane[] = u"vorlane";
const char16_t kJobCardName[] = u"QV_JOB_CARD";
const char16_t kPageMark[] = u"^Dat ^page ";

// Instruction data and job cards become one line each: control characters turn into blanks.
qvString BlankControls(qvString text) {
  for (uint32_t i = 0; i < text.Length(); ++i)
    if (text[i] < 0x20 || text[i] == 0x7F) text.Char(u' ', i);
  return text;
}

// The form of the new copies: the job card's, else the host's, in double quotes when it
// holds a blank or a single quote so that the agent reads it as one word as it stands.
qvString CopyForm(const qvDatJob* job, const qvString& hostForm) {
  qvString form = job ? job->cardForm() : qvString();
  if (!form.IsEmpty()) return form;
  form = BlankControls(hostForm);
  if ((form.CharInString(u' ') || form.CharInString(u'\'')) && !form.CharInString(u'"'))
    form = qvString(u"\"") + form + qvString(u"\"");
  return form;
}

bool IsVorlaneInstruction(const qvDomNode& n) {
  return n.getNodeType() == qvDomNode::PROCESSING_INSTRUCTION_NODE && n.getNodeName().Equals(kVorlane);
}

}  // namespace

qvXMLToDatWalker::qvXMLToDatWalker(const qvXMLImportSettings& settings)
    : settings_(settings), job_(settings.MakeJob()) {}

qvXMLToDatWalker::~qvXMLToDatWalker() = default;

void qvXMLToDatWalker::CleanupStack() {
  records_.clear();
  groups_.clear();
}

qvDatGroup* qvXMLToDatWalker::makeGroup(const qvString& name, int isForm) const {
  return new qvDatGroup(name, settings_.startGroupPrefix(), settings_.endGroupPrefix(), settings_.useDataGroup(),
                        settings_.orderIsDocument(), isForm, settings_.useEndGroup());
}

void qvXMLToDatWalker::appendToTop(qvDatObject* child) {
  if (!groups_.empty())
    groups_.back()->appendChild(child);
  else
    records_.front()->appendChild(child);
}

void qvXMLToDatWalker::Translate(qvStreamFile* out, const KivoDataModel& data) {
  CleanupStack();
  records_.push_back(std::make_unique<qvDatTrans>());
  {
    std::unique_ptr<qvCharConverter> converter(qvCharConverter::Default()->Clone(settings_.converterName()));
    out->CharConverter(converter.get());
  }
  const qvXMLImportSettings::HostReader& host = settings_.hostReader();
  rules_ = qvDatLineRules::ForHost(host.prefix, host.terminator, host.fieldChar, host.varPrefix);
  copyForm_.Empty();
  richStyle_.paragraphEnd = settings_.paragraphEnd();
  richStyle_.lineEnd = settings_.lineEnd();
  richStyle_.lineHeight = settings_.lineHeightCommand();
  richStyle_.supportsStrike = settings_.supportsStrike();
  richStyle_.spanPushPop = settings_.richTextSpanPushPop();
  KivoDataWindow window = data.getDataWindow();
  recordTaken_ = qvString();
  recordParent_ = qvString();
  if (!settings_.recordChosen() && window.isDefined() && window.recordsAfter() == 0) {
    // The one record is the document element: when its groups repeat under one name,
    // each of those is a record, as if that name were the record setting; under two or
    // more names the job fails rather than print every one over the other.
    std::vector<KivoNode> repeated = RepeatedGroups(window.record(0), recordTaken_);
    if (!repeated.empty()) {
      recordParent_ = window.record(0).getName();
      int first = 1;
      for (const KivoNode& record : repeated) {
        TranslateRecord(record, out, first);
        first = 0;
      }
      CleanupStack();
      return;
    }
  }
  int first = 1;
  while (window.isDefined()) {
    TranslateRecord(window.record(0), out, first);
    first = 0;
    window.moveCurrentRecord(1);
  }
  CleanupStack();
}

std::vector<KivoNode> qvXMLToDatWalker::RepeatedGroups(const KivoNode& element, qvString& name) {
  const qvObjArrayList children = element.nodeImpl()->childNodes();
  const uint32_t count = children.isNull() ? 0 : children.size();
  std::vector<KivoNode> groups;
  for (uint32_t i = 0; i < count; ++i) {
    KivoNode child(static_cast<KivoNodeImpl*>(children.at(i)));
    if (child.nodeImpl()->IsDerivedFrom(KivoDataGroupImpl::kTypeId) && !child.getName().Equals(Kivo::dataGroup()))
      groups.push_back(child);
  }
  // The names that more than one group has, in document order.
  std::vector<qvString> names;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const qvString n = groups[i].getName();
    bool again = false;
    for (std::size_t j = i + 1; j < groups.size() && !again; ++j) again = groups[j].getName().Equals(n);
    bool known = false;
    for (const qvString& m : names) known = known || m.Equals(n);
    if (again && !known) names.push_back(n);
  }
  if (names.empty()) return {};
  if (names.size() > 1)
    throw qvExFull(qvFormatPos(qvXMLDataMsg::kRecordUnclear) << element.getName() << names[0] << names[1]);
  name = names[0];
  std::vector<KivoNode> records;
  for (const KivoNode& g : groups)
    if (g.getName().Equals(name)) records.push_back(g);
  return records;
}

void qvXMLToDatWalker::TranslateRecord(const KivoNode& record, qvStreamFile* out, int first) {
  {
    ProcessNode(record, out, 1, 0);
    if (first) {
      first = 0;
      if (job_) {
        job_->lineRules(&rules_);
        job_->output(*out);
        // The lines after the card are read under whatever reader switches it sets, when
        // the host obeys it.
        if (settings_.hostObeysJobCards()) rules_ = rules_.AfterJobCard(job_->cardText());
      }
      qvString symbolSet(u"^symbolset ");
      symbolSet += settings_.symbolSetName();
      out->Write(symbolSet, 1);
      if (settings_.enhancedRichText()) out->Write(settings_.enhancedRichTextPreamble(), 1);
      if (!settings_.useFormCommand())
        copyForm_ = CopyForm(settings_.hostObeysJobCards() ? job_.get() : nullptr, settings_.hostForm());
    } else {
      records_.front()->newCopyOf(copyForm_);
    }
    for (auto& written : records_) {
      written->lineRules(&rules_);
      written->output(*out);
    }
    CleanupStack();
    records_.push_back(std::make_unique<qvDatTrans>());
  }
}

void qvXMLToDatWalker::ProcessNode(const KivoNode& node, qvStreamFile* out, int isRecord, uint32_t depth) {
  // The writers refuse a deeper tree when they write it; the walk stops at the same depth.
  if (depth > qvDatObject::kMaxDepth) {
    qvString limit;
    limit.Number(qvDatObject::kMaxDepth);
    throw qvExFull(qvFormatPos(qvXMLDataMsg::kTooDeep) << limit);
  }
  // The data model's groups and values are its only node classes of those names.
  const bool isValue = node.nodeImpl()->IsDerivedFrom(KivoDataValueImpl::kTypeId);
  const bool isGroup = !isValue && node.nodeImpl()->IsDerivedFrom(KivoDataGroupImpl::kTypeId);
  const qvString name = node.getName();

  qvDomNodeList domChildren;
  bool hasInstructions = false;
  if (!isValue) {
    // Only the instructions are looked at: a group of a hundred values holds none, and its
    // other children are passed over without a handle on each.
    constexpr unsigned kInstructions = qvDomNode::KindBit(qvDomNode::PROCESSING_INSTRUCTION_NODE);
    const qvDomNode& peer = node.nodeImpl()->getDomPeer();
    for (qvDomNode pi = peer.firstChildOfKind(kInstructions); !pi.isNull() && !hasInstructions;
         pi = pi.nextSiblingOfKind(kInstructions))
      hasInstructions = IsVorlaneInstruction(pi);
    if (hasInstructions) domChildren = peer.getChildNodes();
  }

  bool pushed = false;
  if (isGroup) {
    if (name.Equals(Kivo::dataGroup())) {
      // A wrapper: its content goes to the enclosing group; the record appended here
      // stays empty.
      records_.push_back(std::make_unique<qvDatTrans>());
    } else if (!(hasInstructions && !settings_.useFormCommand())) {
      qvDatGroup* group = makeGroup(name, settings_.useFormCommand() && isRecord);
      // Room for a writer a child, as nearly every child makes (a count of nodes in memory).
      const qvObjArrayList& kids = node.nodeImpl()->childNodes();
      if (!kids.isNull()) group->reserveChildren(kids.size());
      appendToTop(group);
      groups_.push_back(group);
      pushed = true;
    }
  } else if (isValue) {
    KivoDataValue value(static_cast<KivoDataValueImpl*>(node.nodeImpl()));  // a value: asked above
    // The length first: nearly every value is another.
    if (name.Length() == std::size(kJobCardName) - 1 && name.Equals(kJobCardName)) {
      if (!job_) job_ = std::make_unique<qvDatJob>(qvString::EmptyString());
      job_->jobCardFieldData(BlankControls(value.getValue()));
    } else {
      auto* writer = new qvDatValue(value, name, settings_.allFieldsGlobal(), settings_.enhancedRichText());
      writer->richStyle(&richStyle_);
      writer->inlineState(&inlineOn_);
      if (settings_.allFieldsGlobal())
        records_.front()->appendChild(writer);
      else
        appendToTop(writer);
    }
    return;
  }

  // The children of a value (its rich text) are not walked: only a group's are taken.
  const qvObjArrayList children = node.nodeImpl()->childNodes();
  const uint32_t count = children.isNull() ? 0 : children.size();
  unsigned domIndex = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // A node's children are nodes (the tree holds no other kind): no handle to check first.
    KivoNode child(static_cast<KivoNodeImpl*>(children.at(i)));
    if (hasInstructions) {
      const qvString childName = child.getName();
      while (domIndex < domChildren.getLength()) {
        qvDomNode d = domChildren.item(domIndex++);
        if (IsVorlaneInstruction(d)) {
          qvString data = BlankControls(qvDomProcessingInstruction(static_cast<const qvObjWrap&>(d)).getData());
          uint32_t at = 0;
          if (data.FindCase(qvString(kPageMark), at, 0)) data.Swallow(at, qvString(kPageMark).Length());
          if (pushed) groups_.pop_back();
          qvDatGroup* group = makeGroup(data, 0);
          appendToTop(group);
          groups_.push_back(group);
          pushed = true;
        } else if (d.getNodeType() == qvDomNode::ELEMENT_NODE && d.getNodeName().Equals(childName)) {
          break;
        }
      }
    }
    ProcessNode(child, out, 0, depth + 1);
  }
  if (pushed) groups_.pop_back();
}
