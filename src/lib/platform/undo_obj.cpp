// Undo objects: attaching, detaching and opening change records.
#include "lib/core/qvexception.h"
#include "lib/platform/undo.h"

namespace {

constexpr uint16_t kAttachedElsewhere = 17064;
constexpr uint16_t kNoUndoForCode = 17065;

}  // namespace

qvUndoObj::~qvUndoObj() {
  if (context_) context_->RemoveUndoObj(id_);
}

void qvUndoObj::Redo(unsigned short code, qvStreamFile*) {
  if (code != kNothingToDo) QvExThrow(kNoUndoForCode);
}

void qvUndoObj::Undo(unsigned short code, qvStreamFile*) {
  if (code != kNothingToDo) QvExThrow(kNoUndoForCode);
}

// An object made or dropped inside a change writes its id into that change, so that
// undoing or redoing the change makes it again under the same id. Outside a change
// nothing is written: the journal holds only records.
void qvUndoObj::UndoContext(qvUndoContext* context) {
  if (context == context_) return;
  if (context_ && context) QvExThrow(kAttachedElsewhere);
  qvUndoContext* c = context ? context : context_;
  const qvUndoContext::State state = c->CurrentState();
  const int replaying = state == qvUndoContext::kUndoing || state == qvUndoContext::kRedoing;
  if (replaying) {
    c->File()->ReadNum(&id_);
  } else if (context) {
    id_ = static_cast<uint32_t>(c->AllocateId());
  }
  if (state == qvUndoContext::kRecording && c->Changing()) c->File()->WriteNum(id_);
  if (context) {
    context->AddUndoObj(id_, this);
    context_ = context;
  } else {
    c->RemoveUndoObj(id_);
    context_ = nullptr;
  }
}

int qvUndoObj::Logging() const { return context_ && context_->CurrentState() == qvUndoContext::kRecording; }

void qvUndoObj::ChangeStart(unsigned short code, qvStreamFile** journal) {
  *journal = Logging() ? context_->ChangeStart(id_, code) : nullptr;
}

void qvUndoObj::ChangeEnd() {
  if (Logging()) context_->ChangeEnd();
}
