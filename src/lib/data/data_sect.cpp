// Sections: reading the "section", "page", "group" and (inside a form set) "form"
// commands, where a section ends, and its command lines in each file type.
#include "lib/data/data_sect.h"

#include <memory>

#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_file.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/data/xml_value_code.h"
#include "lib/data/html.h"
#include "lib/platform/fileid.h"

namespace {

qvString Number(int32_t n) {
  qvString s;
  s.Number(n);
  return s;
}

int HasSectionChild(const qvIntDataNode& n) {
  for (uint32_t i = 0; i < n.Children().Count(); ++i)
    if (n.Children()[i]->Type() == qvDataType::kSect) return 1;
  return 0;
}

int HasFieldChild(const qvIntDataNode& n) {
  for (uint32_t i = 0; i < n.Children().Count(); ++i)
    if (n.Children()[i]->IsField()) return 1;
  return 0;
}

}  // namespace

qvDataSect::qvDataSect(const qvRegObj&) { qvObj::Register(this); }

// newParent_ is not copied, so a pending move stays with the original. A child whose Clone gives
// null is left out of the copy.
qvDataSect::qvDataSect(const qvDataSect& other) : qvIntDataNode() {
  CopyNodePart(other);
  formSection_ = other.formSection_;
  groupPrefix_ = other.groupPrefix_;
  writeOut_ = other.writeOut_;
  dataGroup_ = other.dataGroup_;
  implicit_ = other.implicit_;
  const qvDataNodeList& from = other.Children();
  for (uint32_t i = 0; i < from.Count(); ++i) {
    qvDataNode* clone = from[i]->Clone();
    if (!clone) continue;
    clone->qvDataObj::DataApplication(from[i]->qvDataObj::DataApplication());
    appendNode(clone);
  }
}

// Turning the flag off leaves the set's external template mark as it is. CmdDataSect marks the
// stream's set itself, since its section has not yet been appended to a parent.
void qvDataSect::FormSection(int on) {
  formSection_ = on;
  if (on)
    if (qvDataSet* set = DataSet()) set->RefExternalTemplate(1);
}

int32_t qvDataSect::TransactionNumber() const { return Parent() ? Parent()->TransactionNumber() : 0; }

uint32_t qvDataSect::Occurrence() {
  qvIntDataNode* p = Parent();
  if (p && (p->Type() == qvDataType::kSect || p->Type() == qvDataType::kTrans))
    return qvDataSectionOccurrence(*p, this);
  return 1;
}

// Reads the rest of the command line as the name, then the section's content. "page 1" makes no
// node, as a record's first page is implied.
qvDataNode* qvDataSect::CmdDataSect(qvDataStreamFile& stream, const qvString& word) {
  qvString arg;
  stream.Read(arg);
  arg.Trim();
  arg.TrimStart();
  if (word == qvDataWords::Page() && arg == qvString(u"1")) return nullptr;
  auto* section = new qvDataSect();
  // Frees the section and the pages appended to it if parsing throws; release() hands it to the
  // caller.
  std::unique_ptr<qvDataSect> hold(section);
  section->qvDataObj::DataApplication(stream.DataApplication());
  qvDataSet* set = qvDataStreamDataSet(stream);
  if (set) {
    // A group sets the groups type whatever was read before, while a page only changes the
    // explicit type. A page after a group therefore leaves the groups type standing.
    if (word == qvDataWords::Group()) set->FileType(kDataFileGroups);
    else if (set->FileType() == kDataFileExplicit && word == qvDataWords::Page()) set->FileType(kDataFileImplicit);
  }
  if (!arg.IsEmpty()) {
    if (word == qvDataWords::Group()) {
      // The name is kept without its prefix: "G_TOTAL" becomes "TOTAL" with G_Prefix still 1, and
      // plain "TOTAL" sets it to 0, so that each is written back as it was read.
      if (arg.Length() >= 2 && arg.Substring(0, 2) == qvString(u"G_")) arg.Swallow(0, 2);
      else section->G_Prefix(0);
    }
    section->Name(arg);
  } else {
    section->Name(Number(stream.IncrNewSectionNumber()));
  }
  // Stays in scope until the return, so it covers the Parse calls of both branches.
  qvDataParseDepth depth(stream);
  if (word != qvDataWords::Form()) {
    section->Parse(stream);
    return hold.release();
  }
  section->FormSection(1);
  if (set) set->RefExternalTemplate(1);
  // The pages of each form are numbered afresh.
  stream.NewSectionNumber(0);
  // A form gets at least one page, even when no page command follows it. Each page is appended
  // before it is parsed, so it already has its parent. Terminator puts back the word that ended
  // the page, and the loop reads it again to see whether another page starts.
  for (;;) {
    auto* sub = new qvDataSect(Number(stream.IncrNewSectionNumber()));
    section->appendNode(sub);
    sub->Parse(stream);
    const qvString next = stream.ReadNextCmd();
    if (next.IsEmpty() || (next != qvDataWords::Page() && next != qvDataWords::Group())) break;
  }
  // The word that ended the form is not the form's own; the caller reads it next.
  stream.UnReadCmd();
  return hold.release();
}

// Returns 1 when the word ends this section. "endsection" belongs to the section and stays
// consumed.
int qvDataSect::Terminator(const qvString& word, qvDataStreamFile& stream) const {
  if (word.IsEmpty() || word == qvDataWords::EndSection()) return 1;
  // A section also ends where the next record starts: a record inside a page is no tree
  // any file type can hold.
  if (word == qvDataWords::Page() || word == qvDataWords::Eject() || word == qvDataWords::Form() ||
      word == qvDataWords::Group() || word == qvDataWords::Transaction()) {
    // These words open something outside this section, so they are put back for the enclosing
    // parser to read.
    stream.UnReadCmd();
    return 1;
  }
  return 0;
}

void qvDataSect::OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const {
  if (!writeOut_) return;
  if (type == kDataFileExplicit) {
    stream.WriteCommandName(qvDataWords::Section());
    stream.WriteNL(Name().IsEmpty() ? qvString(u"") : qvString(u" ") + Name());
    return;
  }
  if (type != kDataFileImplicit && type != kDataFileGroups && type != kDataFileLikeImplicit)
    QvExThrow(qvDataMsg::kBadFileType);
  const qvIntDataNode* parent = Parent();
  const qvDataSet* set = DataSet();
  // Only a section nested in an ordinary section is flattened; the pages of a form section keep
  // their own rule below.
  const int flattened = set && set->Flatten() && parent && parent->Type() == qvDataType::kSect &&
                        !static_cast<const qvDataSect*>(parent)->FormSection();
  // The first page of a record, or of a form of a form set, is implied by the line that
  // opens it: "^page 1" there would read back as a further page.
  int first = 0;
  const int formPage = parent && parent->Type() == qvDataType::kSect && static_cast<const qvDataSect*>(parent)->FormSection();
  if (parent && (parent->Type() == qvDataType::kTrans || formPage)) {
    // Only the first section among the parent's children counts; fields or other nodes ahead of it
    // are passed over.
    qvDataNodeIter it(const_cast<qvIntDataNode*>(parent));
    for (qvDataNode* n = it.First(); n; n = it.Next()) {
      if (n->Type() != qvDataType::kSect) continue;
      first = n == this;
      break;
    }
  }
  // An empty first page gets its page line after all, as no field or subsection below would show
  // that it exists.
  const int emptyFirst = first && !HasSectionChild(*this) && !HasFieldChild(*this);
  if (formSection_) {
    stream.WriteCommandName(qvDataWords::Form());
    stream.WriteNL(qvString(u" ") + Name());
  } else if (dataGroup_) {
    stream.WriteCommandName(qvDataWords::DataGroupStart());
    stream.WriteNL(qvString(u" ") + Name());
  } else if (type == kDataFileGroups && implicit_ && first) {
    // The fields open the record in the data, as they do again here.
  } else if (type == kDataFileGroups) {
    stream.WriteCommandName(qvDataWords::Group());
    stream.WriteNL(qvString(groupPrefix_ ? u" G_" : u" ") + Name());
  } else if (!((first || flattened) && !emptyFirst)) {
    // With pages "1" and "2" in a record, "1" holding a field, only "^page 2" is written.
    stream.WriteCommandName(qvDataWords::Page());
    stream.WriteNL(qvString(u" ") + Name());
  }
}

// Outside the explicit type, only a data group in the implicit type gets a closing line, which
// repeats its name.
void qvDataSect::OutputEndOfCommand(qvDataStreamFile& stream, qvDataFileType type) const {
  if (!writeOut_) return;
  if (type == kDataFileExplicit) {
    stream.WriteCommandName(qvDataWords::EndSection());
    stream.WriteNL(qvString(u""));
  } else if (type == kDataFileImplicit && dataGroup_) {
    stream.WriteCommandName(qvDataWords::DataGroupEnd());
    stream.WriteNL(qvString(u" ") + Name());
  }
}

// With writeOut_ off the children are dropped too, since the base call that writes them is
// skipped.
void qvDataSect::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  if (writeOut_) qvIntDataNode::Output(stream, type);
}

int qvDataSect::CheckName(const qvString& name, uint32_t hash) const {
  if (!formSection_) return qvDataNode::CheckName(name, hash);
  // A form section is matched by the file name part of both names, so the hash of the whole name
  // is of no use here.
  return qvFileId(name).FileName() == qvFileId(Name()).FileName();
}

// Carries out the move asked for by NewParent. It can take this section out of its parent's list,
// so code that walks that list while calling PostProcess must allow for it.
void qvDataSect::PostProcess() {
  qvIntDataNode::PostProcess();
  qvDataSect* target = newParent_;
  // Cleared before the move, so that a second call does not move the section again.
  newParent_ = nullptr;
  if (target && target != Parent()) {
    if (Parent()) Parent()->removeNode(this);
    target->appendNode(this);
  }
}

void qvDataSect::AddTokens(qvPtrArray<qvHTMLToken*>& tokens) {
  qvString tag = Name();
  // An element name cannot begin with a digit, so page "2" becomes QV_PAGE_2.
  if (!tag.IsAlpha(0, 1)) tag = qvString(u"QV_PAGE_") + tag;
  auto* start = new qvHTMLToken();
  start->SetType(3);
  start->SetTagName(tag);
  // The token is already in the list when the loop below adds attributes to it; start must stay
  // valid until the last child is done.
  tokens.Append(start);
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    qvDataNode* child = Children()[i];
    if (!child->IsField()) {
      child->AddTokens(tokens);
      continue;
    }
    auto* field = static_cast<qvDataFieldNode*>(child);
    const qvString value = qvHTMLString(field->FieldData()).ToHTML(1, 0);
    // Tested before the other cases, so a value that needs encoding becomes an element even if the
    // field is marked as an attribute or bears the section's tag.
    if (qvDataXmlNeedsCode(field->FieldData())) {
      // Neither the section's own text nor an attribute can say that it is encoded: the
      // field is an element of its own, which reads back as the same field.
      field->AddTokens(tokens);
    } else if (field->FieldName().CompareCase(tag) == 0) {
      // A field named like the tag is the section's own text; an empty value adds no text token.
      if (!value.IsEmpty()) {
        auto* text = new qvHTMLToken();
        text->SetType(2);
        text->SetText(value);
        tokens.Append(text);
      }
      if (!field->Comment().IsEmpty() && field->FieldFldType() != 5)
        qvDataComment(qvHTMLString(field->Comment()).ToHTML(1, 0)).AddTokens(tokens);
    } else if (field->IsXMLAttribute()) {
      start->SetAttribute(field->FieldName(), value);
    } else {
      field->AddTokens(tokens);
    }
  }
  auto* end = new qvHTMLToken();
  end->SetType(4);
  end->SetTagName(tag);
  tokens.Append(end);
}
