// The base stores: what a transport does not support raises 23556; deletion happens once.
#include "lib/email/em_store.h"

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"

// These defaults let a transport override just the forms it supports; a call to one left as it is
// raises instead of returning 0.
int qvEmStore::GetProperty(const qvEmCustomProp&, qvString&) const { QvExThrow(kEmNotSupported); }
int qvEmStore::GetProperty(const qvString&, int&) const { QvExThrow(kEmNotSupported); }
int qvEmStore::GetProperty(const qvString&, long&) const { QvExThrow(kEmNotSupported); }
int qvEmStore::GetProperty(const qvString&, qvString&) const { QvExThrow(kEmNotSupported); }
int qvEmStore::GetProperty(qvEmPropCode, qvDate&) const { QvExThrow(kEmNotSupported); }
int qvEmStore::SetProperty(const qvEmCustomProp&, const qvString&) { QvExThrow(kEmNotSupported); }
int qvEmStore::SetProperty(const qvString&, int) { QvExThrow(kEmNotSupported); }
int qvEmStore::SetProperty(const qvString&, long) { QvExThrow(kEmNotSupported); }
int qvEmStore::SetProperty(const qvString&, const qvString&) { QvExThrow(kEmNotSupported); }
int qvEmStore::SetProperty(qvEmPropCode, const qvDate&) { QvExThrow(kEmNotSupported); }
void qvEmStore::DoDelete() { QvExThrow(kEmNotSupported); }

// A zero answer resets the text, so nothing a failed lookup wrote into it gets out.
qvEmStore::operator qvString() const {
  qvString text(u"");
  if (!GetProperty(qvEmSubject, text)) text = u"";
  return text;
}

// The mark is set only after DoDelete returns, so a failed deletion can be tried again. With the
// base DoDelete, each call therefore raises 23556, not 23753.
void qvEmStore::Delete() {
  if (deleted_) QvExThrow(kEmDeletedTwice);
  DoDelete();
  deleted_ = 1;
}

qvEmDoc::qvEmDoc(qvEmEnv& env) : env_(&env), attachs_(env.NewAttachList()) {}

// The list goes through COMEmDelete(), as every object with the COM base must.
qvEmDoc::~qvEmDoc() {
  if (attachs_) attachs_->COMEmDelete();
}
