// Model events: immutable records of one change, handed to listeners by reference.
#include "lib/core/qvexception.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/message_ids.h"

KivoModelEvent::KivoModelEvent(const qvObjWrap& source, eKivoModelEventType type, const qvString& name, const qvObjWrap& arg) {
  getInstance(*this, source, type, name, arg);
}

// A null handle gives a null event. An object of another kind is refused before the assignment, so
// the cast in eventImpl can rely on the type.
KivoModelEvent::KivoModelEvent(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoModelEventImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

void KivoModelEvent::getInstance(KivoModelEvent& event, const qvObjWrap& source, eKivoModelEventType type,
                                 const qvString& name, const qvObjWrap& arg) {
  // Rebinds the caller's handle to a new record and leaves the one it held before unchanged. The
  // source goes last to the record's constructor, though it comes first here.
  static_cast<qvObjWrap&>(event) = new KivoModelEventImpl(type, name, arg, source);
}

namespace {
// The cast is unchecked, so the getters may be called only on an event that is not null.
const KivoModelEventImpl& eventImpl(const qvObjWrap& w) { return static_cast<const KivoModelEventImpl&>(*w.getObj()); }
}  // namespace

KivoModelEvent::eKivoModelEventType KivoModelEvent::getType() const { return eventImpl(*this).type_; }
const qvString& KivoModelEvent::getName() const { return eventImpl(*this).name_; }
qvObjWrap KivoModelEvent::getSource() const { return eventImpl(*this).source_; }
qvObjWrap KivoModelEvent::getArg() const { return eventImpl(*this).arg_; }
