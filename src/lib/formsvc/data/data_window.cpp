// The record window: the record list, the current position, loading ahead and releasing
// records over an incremental document, and the rebuild after a structural change.
#include "lib/formsvc/data/data_window.h"

#include <algorithm>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"

namespace {

// Counts the document node too, so a document element has 1 ancestor and its children have 2.
// setup and isRecordGroup both measure with it, which is what makes their depths comparable.
uint32_t ancestorsOf(const qvDomNode& node) {
  uint32_t n = 0;
  for (qvDomNode p = node.getParentNode(); !p.isNull(); p = p.getParentNode()) ++n;
  return n;
}

// The level below `root` (root itself being 1) of the first element named `name`, or 0.
uint32_t levelOfName(const qvDomNode& root, const qvString& name) {
  struct At {
    qvDomNode node;
    uint32_t level;
  };
  // An explicit stack takes the place of recursion, so deeply nested input cannot exhaust the call
  // stack.
  std::vector<At> work{{root, 1}};
  while (!work.empty()) {
    At a = work.back();
    work.pop_back();
    if (KivoSameName(a.node.getLocalName(), name)) return a.level;
    std::vector<qvDomNode> kids;
    for (qvDomNode c = a.node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (c.getNodeType() == qvDomNode::ELEMENT_NODE) kids.push_back(c);
    // Pushed last to first, so the first child is popped next and the search runs in document
    // order. The match is the first in that order, not the shallowest.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({*it, a.level + 1});
  }
  return 0;
}

}  // namespace

const qvString& KivoDataWindowImpl::getClassName() const { return KivoDataWindow::getDataWindowName(); }

const qvString& KivoDataWindow::getDataWindowName() {
  static const qvString name(u"dataWindow");
  return name;
}

KivoDataWindow::KivoDataWindow() : KivoObject(new KivoDataWindowImpl()) {}

KivoDataWindow::KivoDataWindow(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoDataWindowImpl::kTypeId)) QvExThrow(KivoDataMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

void KivoDataWindowImpl::setup(KivoDataModelImpl* model, const qvDomNode& dataRoot, int32_t level,
                               const qvString& recordName, uint32_t before, uint32_t after) {
  recordName_ = recordName;
  built_ = 0;
  forgetRecords();
  qvDomDocument doc = dataRoot.getNodeType() == qvDomNode::DOCUMENT_NODE ? qvDomDocument(dataRoot)
                                                                         : dataRoot.getOwnerDocument();
  incremental_ = doc.isIncrementalLoad();
  beforeLimit_ = before;
  afterLimit_ = after;
  model_ = model;
  uint32_t found = level > 0 ? static_cast<uint32_t>(level) : 0;
  if (!recordName_.IsNull()) {
    found = levelOfName(dataRoot, recordName_);
    // The element may not be parsed yet, so parsing goes on until one with that name arrives. The
    // level is then searched again from dataRoot, because a match outside it yields 0 and must not
    // end the loop.
    while (!found && incremental_) {
      qvDomElement e = doc.loadToNextElement(nullptr);
      if (e.isNull()) break;
      if (KivoSameName(e.getLocalName(), recordName_)) found = levelOfName(dataRoot, recordName_);
    }
    if (!found) QvExThrow(KivoDataMsg::kNoRecordElement);
  }
  if (found == 0) QvExThrow(KivoDataMsg::kNoRecordElement);
  // Turns a level relative to dataRoot into an ancestor count. For a document element (1 ancestor)
  // level 2 gives 2 + 0 = 2; for a start node with 3 ancestors it gives 2 + 2 = 4.
  const uint32_t above = ancestorsOf(dataRoot) > 0 ? ancestorsOf(dataRoot) - 1 : 0;
  depth_ = saturatingAdd(found, above);
}

void KivoDataWindowImpl::forgetRecords() {
  records_.clear();
  released_ = 0;
}

void KivoDataWindowImpl::appendRecord(const KivoDataGroup& group) {
  records_.push_back(group);
}

void KivoDataWindowImpl::finish() {
  // Loads the first record plus the ones wanted after it. This comes before resetPosition, which
  // derives after_ from the number of records already known.
  if (incremental_) loadUpTo(saturatingAdd(afterLimit_, 1));
  built_ = 1;
  resetPosition();
}

void KivoDataWindowImpl::resetPosition() {
  current_ = before_ = after_ = 0;
  defined_ = 0;
  // The test keeps recordCount() - 1 from wrapping when there are no records; the position then
  // stays undefined.
  if (recordCount()) {
    after_ = std::min(recordCount() - 1, afterLimit_);
    defined_ = 1;
  }
}

// Numbering starts again at 1 and the position returns to the first record, since the released
// count is cleared along with the list.
void KivoDataWindowImpl::rebuild() {
  forgetRecords();
  KivoNode root = model_ ? model_->getAliasNode() : KivoNode();
  if (!root.isNull() && root.getObjPtr() != model_) {
    // Depth first in document order: a group that is not a record is searched before its
    // next sibling; values and records are not searched.
    struct Frame {
      KivoNodeImpl* node;
      uint32_t next;
    };
    std::vector<Frame> work{{root.nodeImpl(), 0}};
    while (!work.empty()) {
      Frame& f = work.back();
      qvObjArrayList& kids = f.node->childNodes();
      const uint32_t n = kids.isNull() ? 0 : kids.size();
      if (f.next >= n) {
        work.pop_back();
        continue;
      }
      // The index is advanced through f before anything is pushed, because push_back may
      // reallocate work and leave f dangling.
      qvObjWrap w = kids.get(f.next++);
      if (!w.IsDerivedFrom(KivoDataGroupImpl::kTypeId)) continue;
      KivoDataGroup group(static_cast<KivoDataGroupImpl*>(w.getObjPtr()));
      if (isRecordGroup(group)) records_.push_back(group);
      else work.push_back({group.nodeImpl(), 0});
    }
  }
  built_ = 1;
  resetPosition();
}

void KivoDataWindowImpl::ensureBuilt(int needDefined) {
  if (!built_) rebuild();
  if (needDefined && !defined_) QvExThrow(KivoDataMsg::kNoPosition);
}

uint32_t KivoDataWindowImpl::recordsBefore() {
  ensureBuilt(1);
  return before_;
}

uint32_t KivoDataWindowImpl::recordsAfter() {
  ensureBuilt(1);
  return after_;
}

KivoDataGroup KivoDataWindowImpl::record(int32_t offset) {
  ensureBuilt(1);
  // Negated in 64 bits, because INT32_MIN has no positive int32_t counterpart.
  if (offset < 0 && static_cast<uint32_t>(-static_cast<int64_t>(offset)) > before_) QvExThrow(KivoDataMsg::kNoSuchRecord);
  if (offset > 0 && static_cast<uint32_t>(offset) > after_) QvExThrow(KivoDataMsg::kNoSuchRecord);
  const uint32_t at = static_cast<uint32_t>(static_cast<int64_t>(current_) + offset);
  if (isReleased(at) || at >= recordCount()) QvExThrow(KivoDataMsg::kRecordGone);
  // The deque starts at the first held record: with 5 released, index 7 (record 8) is found at
  // position 2.
  return records_[at - released_];
}

uint32_t KivoDataWindowImpl::currentRecordNumber() {
  // No defined position is required, so an empty window answers 1, and one moved past its end
  // still answers the last current record.
  ensureBuilt(0);
  return current_ + 1;
}

void KivoDataWindowImpl::moveCurrentRecord(int32_t delta) {
  ensureBuilt(0);
  // Computed in 64 bits so that neither end wraps. A target of 0 passes this check and is refused
  // by gotoRecord. An undefined position still counts from current_, so after running past the end
  // a move by 0 returns to the last record.
  const int64_t target = static_cast<int64_t>(current_) + 1 + delta;
  if (target < 0) {
    undefine();
    QvExThrow(KivoDataMsg::kRecordGone);
  }
  gotoRecord(target > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(target));
}

void KivoDataWindowImpl::loadUpTo(uint32_t target) {
  if (target < current_) {
    undefine();
    QvExThrow(KivoDataMsg::kRecordGone);
  }
  if (!model_) return;
  const uint32_t keep = saturatingAdd(saturatingAdd(beforeLimit_, afterLimit_), 1);
  // Trimming happens inside the load loop, so a long jump does not gather the records it passes.
  // The target is tested only after a load, so a call tries to read at least one record.
  while (model_->loadNextRecord()) {
    // The oldest records beyond the window leave the tree, and the window with them.
    while (keep != kNoLimit && records_.size() > keep) {
      // Copied before pop_front destroys the deque's own handle, as the group is still needed to
      // take it out of the tree. released_ rises as the deque shrinks, so recordCount() is
      // unchanged.
      const KivoDataGroup gone = records_.front();
      records_.pop_front();
      ++released_;
      if (gone.nodeImpl()->getParentImpl()) gone.nodeImpl()->remove();
    }
    if (recordCount() >= target) break;
  }
}

void KivoDataWindowImpl::gotoRecord(uint32_t number) {
  ensureBuilt(0);
  if (defined_ && number == current_ + 1) return;
  if (incremental_) {
    // The records wanted after the new position are loaded as well. With limits 2 before and 3
    // after, going to record 10 loads up to 13 and keeps 6, so records 8 to 13 remain.
    const uint32_t target = saturatingAdd(number, afterLimit_);
    if (saturatingAdd(current_, after_) < target) {
      loadUpTo(target);
    } else if (number >= 1 && number <= recordCount() && isReleased(number - 1)) {
      undefine();
      QvExThrow(KivoDataMsg::kRecordGone);
    }
  }
  if (number == 0) {
    undefine();
    QvExThrow(KivoDataMsg::kRecordGone);
  }
  const uint32_t count = recordCount();
  // Running past the end only undefines the position, without raising, so a caller can step by 1
  // until isDefined() turns 0. Record 0 and released records raise instead.
  if (number > count) {
    undefine();
    return;
  }
  if (isReleased(number - 1)) {
    undefine();
    QvExThrow(KivoDataMsg::kRecordGone);
  }
  current_ = number - 1;
  // Both counts are cut at the ends of the list: at record 8 of 10 with a limit of 5, after_ is 2.
  after_ = std::min(count - number, afterLimit_);
  before_ = std::min(number - 1, beforeLimit_);
  defined_ = 1;
}

int KivoDataWindowImpl::isRecordGroup(const KivoDataGroup& group) const {
  if (group.isNull()) return 0;
  if (!recordName_.IsNull() && !KivoSameName(group.getName(), recordName_)) return 0;
  // The name alone is not enough: an element of the same name at another depth is no record.
  const qvDomNode& e = group.nodeImpl()->getDomPeer();
  return !e.isNull() && ancestorsOf(e) == depth_;
}

void KivoDataWindowImpl::updateFromPeer(qvObjWrap, qvPeer::eEventType type, const qvString&, qvObjWrap object) {
  // An incremental window ignores tree changes, since its own releases remove nodes and a rebuild
  // would lose the released count.
  if (!built_ || incremental_ || (type != qvPeer::kChildAdded && type != qvPeer::kChildRemoved)) return;
  if (!recordName_.IsNull()) {
    qvDomNode changed = object.isNull() ? qvDomNode() : qvDomNode(object);
    if (changed.isNull() || !KivoSameName(changed.getLocalName(), recordName_)) return;
  }
  // Only drops the list; the next call that goes through ensureBuilt rebuilds it, so a run of
  // changes costs one rebuild.
  forgetRecords();
  built_ = 0;
}

KivoArg KivoDataWindowImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  if (KivoSameName(name, qvString(u"recordsBefore"))) result.setInteger(static_cast<int>(recordsBefore()));
  else if (KivoSameName(name, qvString(u"recordsAfter"))) result.setInteger(static_cast<int>(recordsAfter()));
  else if (KivoSameName(name, qvString(u"currentRecordNumber"))) result.setInteger(static_cast<int>(currentRecordNumber()));
  else if (KivoSameName(name, qvString(u"dataWindowName"))) result.setString(KivoDataWindow::getDataWindowName());
  else if (KivoSameName(name, qvString(u"isDefined"))) result.setBool(defined_);
  else return KivoObjectImpl::getScriptProperty(name);
  return result;
}

KivoArg KivoDataWindowImpl::invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) {
  // Names are checked before the argument count, so a function of the base class is never refused
  // for taking other than one argument.
  const int known = KivoSameName(name, qvString(u"record")) || KivoSameName(name, qvString(u"moveCurrentRecord")) ||
                    KivoSameName(name, qvString(u"gotoRecord")) || KivoSameName(name, qvString(u"isRecordGroup"));
  if (!known) return KivoObjectImpl::invokeFunction(name, arguments, count);
  if (count != 1) throw qvExFull(qvFormatPos(KivoDataMsg::kWrongArgumentCount, name));
  KivoArg result;
  if (KivoSameName(name, qvString(u"record"))) {
    result.setObject(record(arguments[0].getInteger()));
  } else if (KivoSameName(name, qvString(u"moveCurrentRecord"))) {
    moveCurrentRecord(arguments[0].getInteger());
  } else if (KivoSameName(name, qvString(u"gotoRecord"))) {
    const int n = arguments[0].getInteger();
    // Refused before the cast: -1 would become 4294967295, which gotoRecord would treat as past
    // the end and not raise.
    if (n < 0) {
      undefine();
      QvExThrow(KivoDataMsg::kRecordGone);
    }
    gotoRecord(static_cast<uint32_t>(n));
  } else {
    KivoDataGroup group(static_cast<const qvObjWrap&>(arguments[0].getObject()));
    result.setBool(isRecordGroup(group));
  }
  return result;
}
