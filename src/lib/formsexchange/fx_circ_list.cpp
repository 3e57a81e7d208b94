// The circulation list: steps of To, Cc and Bcc lists, stored as key lines.
#include "lib/formsexchange/fx_circ_list.h"

#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_record_reader.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/stream_file.h"

namespace {

// Makes three lists at once, releasing those made when a later one fails.
struct NewStep {
  // The array starts out all null so that Release can tell the lists already made from those not
  // reached. The struct has no destructor: once a method has put the three lists into the arrays,
  // the arrays own them, and they outlive this local object.
  qvEmAddrList* lists[3] = {};
  explicit NewStep(qvEmEnv& env) {
    try {
      for (qvEmAddrList*& l : lists) l = env.NewAddrList();
    } catch (...) {
      Release();
      throw;
    }
  }
  void Release() noexcept {
    for (qvEmAddrList*& l : lists)
      if (l) l->COMEmDelete(), l = nullptr;
  }
};

}  // namespace

qvFxCircList::qvFxCircList(const qvFxCircList& o) : qvDependencySubject(o), env_(o.env_) { Copy(o); }

// env_ is not assigned, so the target goes on making its lists with its own environment. Without
// the self test, Clear would empty the source before Copy reads it.
qvFxCircList& qvFxCircList::operator=(const qvFxCircList& o) {
  if (this != &o) {
    Clear();
    Copy(o);
  }
  return *this;
}

qvFxCircList::~qvFxCircList() { Clear(); }

// The callers that dereference the result without a test have made sure of both conditions first:
// SetAddr checks the kind and adds the step, and WriteOneList stays below Size.
qvEmAddrList* qvFxCircList::LocateAddrList(qvEmPropCode kind, unsigned step) const {
  if (step >= Size()) return nullptr;
  switch (kind) {
    case qvEmTo: return to_[step];
    case qvEmCc: return cc_[step];
    case qvEmBcc: return bcc_[step];
    default: return nullptr;
  }
}

const qvEmAddrList* qvFxCircList::GetAddr(qvEmPropCode kind, unsigned step) const { return LocateAddrList(kind, step); }

void qvFxCircList::SetAddr(qvEmPropCode kind, unsigned step, const qvEmAddrList& list) {
  // Tested before the list grows, so a call with a kind outside the range adds no steps.
  if (kind < qvEmTo || kind > qvEmBcc) return;
  // With 2 steps and step 4, this adds steps 2, 3 and 4; steps 2 and 3 stay as empty placeholders.
  if (step >= Size()) AddToList(step);
  *LocateAddrList(kind, step) = list;
}

void qvFxCircList::SetAddr(qvEmPropCode kind, unsigned step, const qvString& names) {
  if (kind < qvEmTo || kind > qvEmBcc) return;
  if (step >= Size()) AddToList(step);
  LocateAddrList(kind, step)->Names(names, nullptr);
}

// A step inside the list gets a new empty step in front of it, and a step at or past the end is
// reached by appending. With 3 steps, 1 moves the old step 1 to place 2, while 5 appends until
// there are 6 steps.
void qvFxCircList::AddToList(unsigned step) {
  if (step < Size()) {
    NewStep made(*env_);
    to_.InsertBefore(step, made.lists[0]);
    cc_.InsertBefore(step, made.lists[1]);
    bcc_.InsertBefore(step, made.lists[2]);
    return;
  }
  while (Size() < step + 1) AppendStep(nullptr, 0);
}

// Without other the new step is empty. The addresses are copied before any array is touched, so a
// failed copy leaves the three arrays at equal length.
void qvFxCircList::AppendStep(const qvFxCircList* other, unsigned step) {
  NewStep made(*env_);
  if (other) {
    try {
      *made.lists[0] = *other->to_[step];
      *made.lists[1] = *other->cc_[step];
      *made.lists[2] = *other->bcc_[step];
    } catch (...) {
      made.Release();
      throw;
    }
  }
  to_.Append(made.lists[0]);
  cc_.Append(made.lists[1]);
  bcc_.Append(made.lists[2]);
}

void qvFxCircList::Delete(unsigned step) {
  if (step >= Size()) return;
  // Size counts only the To lists, so a step has to leave all three arrays together.
  for (qvPtrArray<qvEmAddrList*>* kind : {&to_, &cc_, &bcc_}) {
    (*kind)[step]->COMEmDelete();
    kind->RemoveAt(step);
  }
}

void qvFxCircList::Clear() {
  while (Size()) Delete(0);
}

// Places past the end of other become empty steps: from a list of 2 steps, start 1 and count 3
// give a copy of step 1 and two empty ones.
void qvFxCircList::Append(const qvFxCircList& other, unsigned start, unsigned count) {
  for (unsigned i = start; i < start + count; ++i) AppendStep(i < other.Size() ? &other : nullptr, i);
}

bool qvFxCircList::operator==(const qvFxCircList& o) const {
  // Lists of different lengths differ; nothing past the shorter is read.
  if (Size() != o.Size()) return false;
  for (unsigned i = 0; i < Size(); ++i)
    if (*to_[i] != *o.to_[i] || *cc_[i] != *o.cc_[i] || *bcc_[i] != *o.bcc_[i]) return false;
  return true;
}

void qvFxCircList::Load(const qvFileId& file) {
  qvStreamFile stream;
  stream.Open(qvString(file), qvFileMode::ReadBinary());
  Load(stream);
  stream.Close();
}

void qvFxCircList::Save(const qvFileId& file) const {
  qvStreamFile stream;
  stream.Open(qvString(file), qvFileMode::WriteText());
  Save(stream);
  stream.Close();
}

void qvFxCircList::Save(qvStreamFile& stream) const {
  WriteOneList(stream, qvEmTo, qvFxText::kCircTo);
  WriteOneList(stream, qvEmCc, qvFxText::kCircCc);
  WriteOneList(stream, qvEmBcc, qvFxText::kCircBcc);
}

void qvFxCircList::WriteOneList(qvStreamFile& stream, qvEmPropCode kind, uint16_t keyId) const {
  const qvString key = QvFxText(keyId);
  const qvString separator = QvFxText(qvFxText::kRcvSeparator);
  for (unsigned i = 0; i < Size(); ++i) {
    const qvEmAddrList* list = LocateAddrList(kind, i);
    // Empty steps between filled ones come back on loading, because SetAddr fills the gap, but
    // empty steps at the end are not restored.
    if (!list->Size()) continue;
    stream.Write(key + QvFxDecimal(i, 5) + separator + list->Names(nullptr), 1);
  }
}

void qvFxCircList::Load(qvStreamFile& stream) {
  Clear();
  qvFxRecordReader reader(stream);
  qvString name, value;
  while (reader.Next(name, value)) LoadLine(name, value);
}

// Only the list named by the line is set, and earlier steps are kept, so a caller that wants a
// fresh list clears it first, as Load does. A line with a known key but a malformed step is
// dropped and still answers 1.
int qvFxCircList::LoadLine(const qvString& name, const qvString& value) {
  const struct {
    uint16_t key;
    qvEmPropCode kind;
  } kinds[] = {{qvFxText::kCircTo, qvEmTo}, {qvFxText::kCircCc, qvEmCc}, {qvFxText::kCircBcc, qvEmBcc}};
  for (const auto& k : kinds) {
    const qvString key = QvFxText(k.key);
    if (!QvFxStartsWith(name, key)) continue;
    uint32_t step = 0;
    if (QvFxKeyStep(name, key.Length(), step)) SetAddr(k.kind, step, value);
    return 1;
  }
  return 0;
}
