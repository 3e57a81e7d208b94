// qvPreference: names and sections from the resources, counting, loading and saving
// through a handler.
#include <atomic>

#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefhandler.h"

namespace {

// Nonzero puts off loading names from the resources until they are first read. Relaxed order is
// enough, since the flag guards no other data.
std::atomic<int> g_justInTime{0};

}  // namespace

int qvPreference::AllowJustInTimeResources() { return g_justInTime.load(std::memory_order_relaxed); }
void qvPreference::AllowJustInTimeResources(int on) { g_justInTime.store(on, std::memory_order_relaxed); }

qvPreference::qvPreference(uint16_t id, uint16_t section) : id_(id), section_(section) {
  if (id_ && !AllowJustInTimeResources()) name_.LoadResource(id_);
}

qvPreference::qvPreference(const qvString& name, uint16_t section) : id_(0), section_(section), name_(name) {
  if (section_ && !AllowJustInTimeResources()) sectionName_.LoadResource(section_);
}

// The reference count and the loaded and changed flags are not copied, so a copy starts with its
// own.
qvPreference::qvPreference(const qvPreference& o)
    : qvObj(o), id_(o.id_), section_(o.section_), sectionName_(o.sectionName_), name_(o.name_), enabled_(o.enabled_) {}

const qvString& qvPreference::Name() const {
  if (name_.IsEmpty() && id_) name_.LoadResource(id_);
  return name_;
}

const qvString& qvPreference::SectionName() const {
  if (sectionName_.IsEmpty() && section_) sectionName_.LoadResource(section_);
  return sectionName_;
}

void qvPreference::Section(uint16_t s) {
  section_ = s;
  // The old text must go, or SectionName would keep returning it for the new id.
  sectionName_.Empty();
  if (s && !AllowJustInTimeResources()) sectionName_.LoadResource(s);
}

void qvPreference::RemoveRef() {
  if (refs_ <= 0) return;
  // The last release deletes the object, so a caller must not use its pointer afterwards.
  if (--refs_ == 0) delete this;
}

void qvPreference::LoadStringValue(qvPrefHandler& h, const qvString& section, const qvString& def, qvString& out) {
  // What the handler returns becomes enabled_, and SaveStringValue writes nothing while that is 0.
  enabled_ = h.Load(section, Name(), def, out);
}

void qvPreference::SaveStringValue(qvPrefHandler& h, const qvString& section, const qvString& value) const {
  if (enabled_) h.Save(section, Name(), value);
}

void qvPreference::Load(qvPrefHandler& h, const qvString& section) {
  qvString out;
  out.Empty();
  LoadStringValue(h, section, qvString::EmptyString(), out);
  SetPrefString(out);
  loaded_ = 1;
  // SetPrefString may have marked the value as changed. Without this reset the next
  // ConditionalSave would write back what was just read.
  changed_ = 0;
}

void qvPreference::Load(qvPrefHandler& h) { Load(h, qvString(section_)); }

void qvPreference::Save(qvPrefHandler& h, const qvString& section) const {
  qvString text;
  GetPrefString(text);
  SaveStringValue(h, section, text);
}

void qvPreference::Save(qvPrefHandler& h) const { Save(h, SectionName()); }

int qvPreference::IsEquivalent(const qvPreference* other) const {
  // This base rule compares identity, not values: a nonzero id decides alone, and names count only
  // when both ids are 0.
  if (!other || other->IsEnabled() != IsEnabled() || other->Id() != id_) return 0;
  if (id_) return 1;
  return other->Name() == Name();
}

void qvPreference::ConditionalLoad(qvPrefHandler& h) {
  if (Loaded()) return;
  Load(h, SectionName());
  // qvPrefString::Load and qvPrefSet::Load do not set these flags themselves, and without them the
  // value would be read again on each call.
  loaded_ = 1;
  changed_ = 0;
}

void qvPreference::ConditionalSave(qvPrefHandler& h) {
  if (!ChangedSinceLastSave()) return;
  Save(h, SectionName());
  changed_ = 0;
}
