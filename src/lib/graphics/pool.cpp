// qvGfxAttrPool: pooling fonts with their typefaces, binding to an environment, copying,
// choosing a typeface by score, and the record.
#include "lib/graphics/pool.h"

#include "lib/graphics/devobj_record.h"
#include "lib/graphics/env.h"

qvGfxAttrPool::qvGfxAttrPool() : pools_(std::make_unique<Subpools>()) {}

qvGfxAttrPool::qvGfxAttrPool(const qvRegObj&) { qvObj::Register(this); }

qvGfxAttrPool::qvGfxAttrPool(const qvGfxAttrPool& o) : qvArchObj(o), pools_(std::make_unique<Subpools>()) { CopyFrom(o); }

// CopyFrom clears this pool before it reads the other, so without the test an assignment to itself
// would lose every item.
qvGfxAttrPool& qvGfxAttrPool::operator=(const qvGfxAttrPool& o) {
  if (this != &o) CopyFrom(o);
  return *this;
}

qvGfxAttrPool::~qvGfxAttrPool() {
  // Fonts point at pooled typefaces: they go first.
  if (pools_) pools_->fonts.Clear();
}

qvGfxAttrPool::Subpools& qvGfxAttrPool::Pools() const {
  if (!pools_) pools_ = std::make_unique<Subpools>();
  return *pools_;
}

// Typefaces are left out: their subpool is the plain kind, without an environment.
void qvGfxAttrPool::SetSubpoolEnv() {
  Subpools& p = Pools();
  p.colours.Env(env_), p.lines.Env(env_), p.fills.Env(env_), p.texts.Env(env_), p.fonts.Env(env_);
}

// The environment is set before the items go in, so they are added under the source's binding.
// Each item is added once, whatever its number of users in the source, so user counts are not
// carried over.
void qvGfxAttrPool::CopyFrom(const qvGfxAttrPool& o) {
  env_ = o.env_;
  dev_ = o.dev_;
  SetSubpoolEnv();
  Subpools& p = Pools();
  p.fonts.Clear();
  p.colours.Clear(), p.lines.Clear(), p.fills.Clear(), p.texts.Clear(), p.typefaces.Clear();
  const Subpools& s = o.Pools();
  for (uint32_t i = 0; i < s.colours.Count(); ++i) p.colours.Add(*s.colours.Item(i));
  for (uint32_t i = 0; i < s.lines.Count(); ++i) p.lines.Add(*s.lines.Item(i));
  for (uint32_t i = 0; i < s.fills.Count(); ++i) p.fills.Add(*s.fills.Item(i));
  for (uint32_t i = 0; i < s.texts.Count(); ++i) p.texts.Add(*s.texts.Item(i));
  for (uint32_t i = 0; i < s.typefaces.Count(); ++i) p.typefaces.Add(*s.typefaces.Item(i));
  // Goes through AddAttr rather than fonts.Add, so that each copied font points at this pool's
  // typeface and not at the source's.
  for (uint32_t i = 0; i < s.fonts.Count(); ++i) AddAttr(*s.fonts.Item(i));
}

const qvGfxFont* qvGfxAttrPool::AddAttr(const qvGfxFont& v) {
  if (!v.Typeface()) QvExThrow(qvGfxMsg::kFontNoTypeface);
  Subpools& p = Pools();
  qvGfxFont* font = p.fonts.Add(v);
  // Runs even when an equal font was pooled already: the typeface gains one user per font added,
  // and RemoveAttr takes them back one at a time. The pooled font is then pointed at the pooled
  // typeface, so it does not depend on the caller's.
  qvGfxTypeface* typeface = p.typefaces.Add(*font->Typeface());
  font->Typeface(typeface);
  return font;
}

void qvGfxAttrPool::AddRef(unsigned index, const qvGfxFont*& out) {
  Subpools& p = Pools();
  const qvGfxFont* font = p.fonts.AddRef(index);
  // IndexOf gives a negative number for a typeface that is not pooled, hence the signed 64-bit
  // result; the font is counted all the same.
  const int64_t t = p.typefaces.IndexOf(font->Typeface());
  if (t >= 0) p.typefaces.AddRefAt(static_cast<uint32_t>(t));
  out = font;
}

void qvGfxAttrPool::RemoveAttr(const qvGfxFont& f) {
  Subpools& p = Pools();
  // Only a pooled font counts its typeface down: the font is found first.
  if (p.fonts.IndexOf(&f) < 0) QvExThrow(qvGfxMsg::kPoolNoItem);
  // The typeface goes first because f is the pooled font itself: removing its last user destroys
  // it, and f.Typeface() could no longer be read.
  p.typefaces.Remove(f.Typeface());
  p.fonts.Remove(&f);
}

int qvGfxAttrPool::AddPointer(const qvGfxTextAttr* a) {
  const int64_t i = Pools().texts.IndexOf(a);
  if (i < 0) return 0;
  Pools().texts.AddRefAt(static_cast<uint32_t>(i));
  return 1;
}

int qvGfxAttrPool::AddPointer(const qvGfxFont* f) {
  Subpools& p = Pools();
  const int64_t i = p.fonts.IndexOf(f);
  if (i < 0) return 0;
  p.fonts.AddRefAt(static_cast<uint32_t>(i));
  const int64_t t = p.typefaces.IndexOf(f->Typeface());
  if (t >= 0) p.typefaces.AddRefAt(static_cast<uint32_t>(t));
  return 1;
}

// Replaces what the list held. The pointers handed out add no users, so they last only as long as
// the typefaces stay pooled.
void qvGfxAttrPool::EnumTypefaces(qvPtrCollection<const qvGfxTypeface*>& out) const {
  out.SetCount(0);
  const qvGfxSubpool<qvGfxTypeface>& t = Pools().typefaces;
  for (uint32_t i = 0; i < t.Count(); ++i) out.Append(t.Item(i));
}

// Starting from 0 with a strict comparison, scores of 3, 7 and 7 pick the second typeface, and
// scores all at or below 0 give null.
qvGfxTypeface* qvGfxAttrPool::MatchingTypeface(const qvGfxTypeface& r) const {
  const qvGfxSubpool<qvGfxTypeface>& t = Pools().typefaces;
  qvGfxTypeface* best = nullptr;
  int bestScore = 0;
  for (uint32_t i = 0; i < t.Count(); ++i) {
    const int score = t.Item(i)->Score(r);
    if (score > bestScore) best = t.Item(i), bestScore = score;
  }
  return best;
}

void qvGfxAttrPool::Env(qvGfxEnv* env) {
  if (env == env_) return;
  env_ = env;
  // Unbinding with null keeps the last device description, and the fonts are generated again from
  // it.
  if (env) dev_ = env->DevInfoOverrideKludge();
  SetSubpoolEnv();
  qvGfxSubpoolWithEnv<qvGfxFont>& fonts = Pools().fonts;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    qvGfxFont* font = fonts.Item(i);
    const qvUnitSpan height = font->Height();
    font->Generate(dev_, font->Typeface(), height);
  }
}

void qvGfxAttrPool::Serialize(qvStreamFile* f, unsigned long flags) const {
  const Subpools& p = Pools();
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  dev_.Serialize(f, 0);
  p.colours.Serialize(f, 0);
  p.lines.Serialize(f, 0);
  p.fills.Serialize(f, 0);
  p.texts.Serialize(f, 0);
  p.typefaces.Serialize(f, 0);
  f->WriteNum(p.fonts.Count());
  for (uint32_t i = 0; i < p.fonts.Count(); ++i) {
    const qvGfxFont* font = p.fonts.Item(i);
    f->WriteNum(font->Typeface() ? font->Typeface()->Id() : 0u);
    font->Height().Serialize(f, 0);
    // The third font gets identifier 2, its position in the record, which AddRef takes as an index
    // once the pool is read back.
    font->Id(i);
  }
  f->EndSerialize();
}

void qvGfxAttrPool::Deserialize(qvStreamFile* f) {
  Subpools& p = Pools();
  f->BeginDeserialize();
  CheckVersion(f, 0);
  // The device description has to be read before the fonts, which are built from it below.
  dev_.Deserialize(f);
  // Fonts point at the typefaces about to be replaced: they go first.
  p.fonts.Clear();
  p.colours.Deserialize(f);
  p.lines.Deserialize(f);
  p.fills.Deserialize(f);
  p.texts.Deserialize(f);
  p.typefaces.Deserialize(f);
  uint32_t m = 0;
  f->ReadNum(&m);
  // A typeface index and a height record: two bytes at least.
  f->CheckRecordCount(m, 2);
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t index = 0;
    f->ReadNum(&index);
    qvUnitSpan height;
    GfxReadSpan(height, f);
    // With three typefaces, indices 0 to 2 pass and 3 throws before Item is called.
    if (index >= p.typefaces.Count()) QvExThrow(qvGfxMsg::kPoolNoItem);
    auto font = std::make_unique<qvGfxFont>(dev_, p.typefaces.Item(index), height);
    font->Id(i);
    p.fonts.Adopt(std::move(font));
  }
  f->EndDeserialize();
}
