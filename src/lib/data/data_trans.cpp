// Records: where a record ends in the data, its implicit first page, its number, its
// separators and form line, its globals in front of its pages, and lazy loading.
#include "lib/data/data_trans.h"

#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_file.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"
#include "lib/data/html.h"

qvDataTrans::qvDataTrans(qvDataSet* parent, const qvString& name) : qvIntDataNode(parent, name) {}

qvDataTrans::qvDataTrans(qvDataStreamFile& stream) {
  // Set ahead of Parse, which hands this application on to a page it has to make itself.
  qvDataObj::DataApplication(stream.DataApplication());
  SetDataFile(stream);
  Parse(stream);
}

qvDataTrans::qvDataTrans(const qvRegObj&) { qvObj::Register(this); }

// Builds a record from its opening command. The word's argument is read here because the record's
// constructor parses everything up to the record's end; the form name can therefore be set only
// afterwards, and is not yet known while the children are read.
qvDataNode* qvDataTrans::CmdDataTrans(qvDataStreamFile& stream, const qvString& word) {
  stream.NewSectionNumber(1);
  qvString arg;
  stream.Read(arg);
  auto* record = new qvDataTrans(stream);
  if (word == qvDataWords::Form() && !arg.IsEmpty()) {
    record->FormName(arg);
    if (qvDataSet* set = qvDataStreamDataSet(stream)) set->MultipleForms(1);
  }
  return record;
}

int qvDataTrans::HasSection() const {
  for (uint32_t i = 0; i < Children().Count(); ++i)
    if (Children()[i]->Type() == qvDataType::kSect) return 1;
  return 0;
}

// Reads one command at a time until Terminator claims it. A word the registry knows goes to its
// factory, another is kept as a qvDataUnknownCmd node, so its place among the children is not
// lost.
void qvDataTrans::Parse(qvDataStreamFile& stream) {
  qvDataParseDepth depth(stream);
  while (!stream.AtEof()) {
    const qvString word = stream.ReadNextCmd();
    if (Terminator(word, stream)) return;
    qvDataFactory factory = stream.Registry()->LookupDataCommand(word);
    qvDataNode* node = factory ? factory(stream, word) : new qvDataUnknownCmd(this, stream, word);
    // A field met directly in the record opens a page named 1: the field becomes its first node
    // and the page's own Parse reads on from there. Globals are let through and stay children of
    // the record.
    if (node && node->IsField() && !node->IsGlobal()) {
      stream.NewSectionNumber(1);
      auto* section = new qvDataSect(qvString(u"1"));
      // Owns the page, and the field in it, while Parse may throw; release gives it up just before
      // appendNode takes the node.
      std::unique_ptr<qvDataSect> hold(section);
      section->Implicit(1);
      section->qvDataObj::DataApplication(qvDataObj::DataApplication());
      section->appendNode(node);
      section->Parse(stream);
      node = hold.release();
    }
    appendNode(node);
    stream.SetLastParsedPos();
  }
}

// Returns 1 when word ends this record. A word that also opens the next record is put back first,
// so that the next reader meets it again; eject is a mere separator and stays consumed.
int qvDataTrans::Terminator(const qvString& word, qvDataStreamFile& stream) const {
  if (word.IsEmpty() || word == qvDataWords::Eject()) return 1;
  if (word == qvDataWords::Transaction()) {
    stream.UnReadCmd();
    return 1;
  }
  if (word == qvDataWords::Form() && HasSection()) {
    stream.UnReadCmd();
    return 1;
  }
  // The argument has to be read to decide, so the command is put back either way and read again
  // when the record goes on, leaving the argument for the page's factory. An argument of 12 gives
  // digits 2 and n 12, and the record continues; 1 gives n 1 and ends it. Without leading digits n
  // stays 0, which also continues.
  if (word == qvDataWords::Page() && HasSection()) {
    qvString rest;
    stream.Read(rest);
    uint32_t digits = 0;
    while (digits < rest.Length() && rest[digits] >= u'0' && rest[digits] <= u'9') ++digits;
    int32_t n = 0;
    if (digits && !rest.Substring(0, digits).Number(&n, 10)) n = 0;
    stream.UnReadCmd();
    if (n == 1) return 1;
    stream.ReadNextCmd();
  }
  return 0;
}

// Counts just the records among the parent's children, so a node of another type takes no number:
// with children other, record, record the last one is 2.
int32_t qvDataTrans::Number() const {
  qvIntDataNode* parent = Parent();
  if (!parent || parent->Type() != qvDataType::kSet) return -1;
  qvDataNodeIter it(parent);
  int32_t count = 0;
  for (qvDataNode* n = it.First(); n; n = it.Next()) {
    if (n->Type() != qvDataType::kTrans) continue;
    ++count;
    if (n == this) return count;
  }
  return -1;
}

qvDataSect* qvDataTrans::CurrentSection() {
  qvDataNode* n = CurrentChild();
  return n && n->Type() == qvDataType::kSect ? static_cast<qvDataSect*>(n) : nullptr;
}

qvDataSect* qvDataTrans::CurrentSection(qvDataSect* s) {
  qvDataNode* old = CurrentChild(s);
  return old && old->Type() == qvDataType::kSect ? static_cast<qvDataSect*>(old) : nullptr;
}

qvDataTrans* qvDataTrans::loadTrans() {
  if (!IsLoaded()) qvDataNode::Load();
  return this;
}

// The position must lie behind the record's opening command: a transaction word found there would
// end Parse at once and leave the record empty. The old children go first, or a second load would
// double them, and the loaded mark is set once Parse has returned.
void qvDataTrans::Load(qvDataStreamFile& stream, const qvFilePosition& position) {
  stream.Position(position);
  stream.NewSectionNumber(1);
  DeleteChildren();
  Parse(stream);
  IsLoaded(1);
}

void qvDataTrans::UnLoad(qvDataStreamFile& stream) {
  if (IsLocked() || !HasChanged()) return;
  SetDataFile(stream);
}

// The FirstInSet mark wins over the real place among the children. Without it the parent is
// searched, and OutputStartOfCommand has made sure of a parent before it asks.
int qvDataTrans::IsFirstOfSet() const {
  if (FirstInSet()) return 1;
  qvDataNodeIter it(Parent());
  for (qvDataNode* n = it.First(); n; n = it.Next())
    if (n->Type() == qvDataType::kTrans) return n == this;
  return 0;
}

void qvDataTrans::OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const {
  // This type needs no data set around the record, and it returns before the FirstInSet mark is
  // cleared.
  if (type == kDataFileExplicit) {
    stream.WriteCommandName(qvDataWords::Transaction());
    stream.WriteNL(Name().IsEmpty() ? qvString(u"") : qvString(u" ") + Name());
    return;
  }
  if (type != kDataFileImplicit && type != kDataFileGroups && type != kDataFileLikeImplicit)
    QvExThrow(qvDataMsg::kBadFileType);
  if (!Parent() || Parent()->Type() != qvDataType::kSet) QvExThrow(qvDataMsg::kNotInDataSet);
  const int first = IsFirstOfSet();
  // The form line stands in for the separator as well, because Terminator ends a record that has a
  // page at the next form command.
  if (!formName_.IsEmpty()) {
    stream.WriteCommandLine(qvDataWords::Form(), formName_);
  } else if (!first && type == kDataFileGroups) {
    stream.WriteCommandName(qvDataWords::Page());
    stream.WriteNL(qvString(u" 1"));
  } else if (!first) {
    stream.WriteCommandName(qvDataWords::Eject());
    stream.WriteNL(qvString(u""));
  }
  // The flag serves one write.
  const_cast<qvDataTrans*>(this)->FirstInSet(0);
}

void qvDataTrans::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  const qvDataSet* set = DataSet();
  if (type == kDataFileExplicit || !set || !set->RefExternalTemplate()) {
    qvIntDataNode::Output(stream, type);
    return;
  }
  // Form sections: the globals ahead of the first section follow it. A record without a
  // section writes them at its end.
  OutputStartOfCommand(stream, type);
  // Borrowed pointers, in child order. Children G1, S1, G2, S2, with G global and S section, come
  // out as S1, G1, G2, S2: G1 waits for S1, while G2 is written where it stands.
  std::vector<const qvDataNode*> held;
  int sectionSeen = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    const qvDataNode* c = Children()[i];
    if (!sectionSeen && c->IsGlobal()) {
      held.push_back(c);
      continue;
    }
    c->Output(stream, type);
    if (!sectionSeen && c->Type() == qvDataType::kSect) {
      sectionSeen = 1;
      for (const qvDataNode* g : held) g->Output(stream, type);
      held.clear();
    }
  }
  for (const qvDataNode* g : held) g->Output(stream, type);
  OutputEndOfCommand(stream, type);
}

uint32_t qvDataTrans::NumberOfGlobals() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) n += Children()[i]->IsGlobal() ? 1 : 0;
  return n;
}

// The countdown runs on globals alone, since && skips it for other nodes: with children G, S, G an
// i of 1 passes the first global and returns the last child.
qvDataGlobal* qvDataTrans::GlobalAt(uint32_t i) const {
  for (uint32_t k = 0; k < Children().Count(); ++k)
    if (Children()[k]->IsGlobal() && i-- == 0) return static_cast<qvDataGlobal*>(Children()[k]);
  return nullptr;
}

// n is 1-based among the globals of that name, so 2 finds the second and 0 finds none. The hash is
// worked out once for the whole loop.
qvDataGlobal* qvDataTrans::LookupGlobal(const qvString& name, int32_t n) const {
  const uint32_t hash = HashName(name);
  for (uint32_t k = 0; k < Children().Count(); ++k) {
    qvDataNode* c = Children()[k];
    if (c->IsGlobal() && c->CheckName(name, hash) && --n == 0) return static_cast<qvDataGlobal*>(c);
  }
  return nullptr;
}

void qvDataTrans::RemoveGlobal(qvDataGlobal* g) { removeNode(g); }

// With a global already ahead of the first section, g goes directly before that section, or at the
// end if there is none: for G, comment, S firstSection is 2 and g follows index 1. Otherwise g
// becomes the first child. A global seen means at least one child ahead, so firstSection - 1
// cannot wrap.
void qvDataTrans::Append(qvDataGlobal* g) {
  uint32_t firstSection = Children().Count();
  int globalSeen = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    if (Children()[i]->Type() == qvDataType::kSect) {
      firstSection = i;
      break;
    }
    globalSeen |= Children()[i]->IsGlobal();
  }
  if (!globalSeen) insertBeforeNode(0, g);
  else if (firstSection == 0) insertBeforeNode(0, g);
  else addAfterNode(firstSection - 1, g);
}

void qvDataTrans::AddTokens(qvPtrArray<qvHTMLToken*>& tokens) {
  auto* start = new qvHTMLToken();
  start->SetType(3);
  start->SetTagName(qvString(u"kivo:DataGroup"));
  tokens.Append(start);
  for (uint32_t i = 0; i < Children().Count(); ++i) Children()[i]->AddTokens(tokens);
  auto* end = new qvHTMLToken();
  end->SetType(4);
  end->SetTagName(qvString(u"kivo:DataGroup"));
  tokens.Append(end);
}

void qvDataTrans::OneSubform(const qvString& name) {
  auto* folded = new qvDataSect(name);
  std::unique_ptr<qvDataSect> hold(folded);
  folded->qvDataObj::DataApplication(qvDataObj::DataApplication());
  // Pages and dropped fields are collected and deleted after the walk, so the iterator never
  // stands on a deleted node.
  std::vector<qvDataNode*> dropSections, dropFields;
  qvDataNodeIter it(this);
  for (qvDataNode* n = it.First(); n; n = it.Next()) {
    if (n->Type() != qvDataType::kSect) continue;
    auto* page = static_cast<qvDataSect*>(n);
    auto* marker = new qvDataPage(page->Name());
    marker->qvDataObj::DataApplication(qvDataObj::DataApplication());
    folded->appendNode(marker);
    while (page->Children().Count()) {
      qvDataNode* child = page->Children().First();
      page->removeNode(child);
      child->Parent(nullptr);
      // An empty field with its page's own name is not carried over. A page P holding an empty
      // field P and a field A folds to the marker P followed by A.
      const int emptyPageField = child->IsField() && child->Name() == page->Name() &&
                                 static_cast<qvDataFieldNode*>(child)->FieldData().IsEmpty();
      if (emptyPageField) dropFields.push_back(child);
      else folded->appendNode(child);
    }
    dropSections.push_back(page);
  }
  for (qvDataNode* s : dropSections) delete s;
  for (qvDataNode* f : dropFields) delete f;
  // A record without pages has nothing to fold: an empty subform would read back as a
  // global of its name.
  if (dropSections.empty()) return;
  insertBeforeNode(0, hold.release());
}
