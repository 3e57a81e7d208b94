// qvPrefPage: a group whose members the program's map knows and loads on first access.
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefmap.h"

namespace {

// The page with every member loaded, so that clones copy stored values.
const qvPrefPage& LoadedFirst(const qvPrefPage& page) {
  // Array is called for its side effect, loading the member through the page's map.
  for (uint32_t i = 0; i < page.Size(); ++i) page.Array(i);
  return page;
}

}  // namespace

// The source is loaded before the base copies it. The copy has no map, so its members are not
// connected and its Array loads nothing.
qvPrefPage::qvPrefPage(const qvPrefPage& o) : qvPrefGroup(LoadedFirst(o)), map_(nullptr) {}

qvPreference* qvPrefPage::Array(uint32_t i) const {
  qvPreference* p = qvPrefGroup::Array(i);
  if (map_) p->ConditionalLoad(map_->Handler());
  return p;
}

uint32_t qvPrefPage::Add(qvPreference* p, uint16_t resId) {
  if (map_) {
    // The map adds its own reference, while GroupAdd below takes over the caller's. This must come
    // before ConnectResId, which looks the preference up by its id.
    map_->ConnectToPref(p);
    if (resId) map_->ConnectResId(resId, p->Id());
  }
  return GroupAdd(p);
}

void qvPrefPage::Update(const qvPreference* other) {
  const auto* o = dynamic_cast<const qvPrefGroup*>(other);
  if (!o) return;
  // Members are paired by position, and extra ones on either side are left alone. Array loads the
  // target first, so a later first access does not overwrite the update.
  for (uint32_t i = 0; i < Size() && i < o->Size(); ++i) Array(i)->Update(o->Array(i));
}

int qvPrefPage::Loaded() const {
  // The group's Array is used because the page's own would load each member and so change the
  // answer.
  for (uint32_t i = 0; i < Size(); ++i)
    if (!qvPrefGroup::Array(i)->Loaded()) return 0;
  return 1;
}

void qvPrefPage::Loaded(int v) {
  qvPrefGroup::Loaded(v);
  for (uint32_t i = 0; i < Size(); ++i) Array(i)->Loaded(v);
}

// A page has no changed state of its own here: one changed member is enough, and an empty page
// reports 0.
int qvPrefPage::ChangedSinceLastSave() const {
  for (uint32_t i = 0; i < Size(); ++i)
    if (Array(i)->ChangedSinceLastSave()) return 1;
  return 0;
}

void qvPrefPage::ConditionalLoad(qvPrefHandler& h) {
  // Going past the page's own Array makes the members load through h, not through the map's
  // handler.
  for (uint32_t i = 0; i < Size(); ++i) qvPrefGroup::Array(i)->ConditionalLoad(h);
}

void qvPrefPage::ConditionalSave(qvPrefHandler& h) {
  for (uint32_t i = 0; i < Size(); ++i) qvPrefGroup::Array(i)->ConditionalSave(h);
}
