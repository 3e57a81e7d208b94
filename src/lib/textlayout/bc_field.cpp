// qvBcField and qvBcEmbed (records at the top of bc_field.h).
#include "lib/textlayout/bc_field.h"

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/stream_file.h"
#include "lib/textlayout/bc_base.h"

qvBcField& qvBcField::operator=(const qvBcField& o) {
  qvTextField::operator=(o);
  barcode_ = o.barcode_;
  return *this;
}

void qvBcField::UpdateNotification() {
  if (barcode_) barcode_->Update();
}

// source_ is initialized before the body runs, so Own can already pass it to the clone.
qvBcEmbed::qvBcEmbed(const qvBarcode& barcode) : source_(barcode.GfxSource()) { Own(barcode.Clone()); }

qvBcEmbed::qvBcEmbed(const qvBcEmbed& o) : qvTextEmbed(o) {
  if (o.barcode_) Own(o.barcode_->Clone());
}

qvBcEmbed::qvBcEmbed(const qvRegObj&) { qvObj::Register(this); }

// Members die in reverse order of declaration, source_ first; the explicit reset destroys the
// barcode while source_ still exists.
qvBcEmbed::~qvBcEmbed() { barcode_.reset(); }

qvBcEmbed& qvBcEmbed::operator=(const qvBcEmbed& o) {
  // Without this test, self-assignment would destroy the barcode before it could be cloned.
  if (this == &o) return *this;
  qvTextEmbed::operator=(o);
  barcode_.reset();
  if (o.barcode_) Own(o.barcode_->Clone());
  return *this;
}

// Takes ownership of the barcode and ties it to this anchor; null just leaves the anchor blank.
void qvBcEmbed::Own(qvBarcode* barcode) {
  barcode_.reset(barcode);
  if (!barcode_) return;
  barcode_->GfxSource(source_);
  barcode_->Embed(this);
}

const qvUnitSpan& qvBcEmbed::Width() const {
  // Copy the value before asking another anchor, since the reference leads to this one static.
  static qvUnitSpan width(qvUnitSpan::UnitInch, 0);
  width = barcode_ ? barcode_->Width() : qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return width;
}

const qvUnitSpan& qvBcEmbed::Height() const {
  static qvUnitSpan height(qvUnitSpan::UnitInch, 0);
  height = barcode_ ? barcode_->Height() : qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return height;
}

// The clone is built from the barcode, so it takes the barcode's graphic source, where the copy
// constructor would start with an empty one.
qvTextEmbed* qvBcEmbed::Clone() const { return barcode_ ? new qvBcEmbed(*barcode_) : new qvBcEmbed(); }

void qvBcEmbed::GfxDraw(qvGfxEnv& env) {
  if (barcode_) barcode_->GfxDraw(env);
}

void qvBcEmbed::GfxSource(const qvTextGfxSource& source) {
  // Kept even without a barcode, so that one owned later still receives it.
  source_ = source;
  if (barcode_) barcode_->GfxSource(source_);
}

void qvBcEmbed::UndoContext(qvUndoContext* context) {
  if (barcode_) barcode_->Field()->UndoContext(context);
}

void qvBcEmbed::Serialize(qvStreamFile* f, unsigned long flags) const {
  // Thrown before BeginSerialize, so a refused anchor starts no record.
  if (!barcode_) QvExThrow(qvBcMsg::kEmbedWithoutBarcode);
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  // Flag 1 puts the type id in the record, which CreateByType needs on reading.
  barcode_->Serialize(f, 1);
  f->EndSerialize();
}

void qvBcEmbed::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  barcode_.reset();
  CheckVersion(f, 0);
  // The barcode's record: its type id picks the class, whose reader then takes the
  // record as already opened.
  f->BeginDeserialize();
  f->PushInCount(1);
  std::unique_ptr<qvArchObj> made(qvArchObj::CreateByType(f));
  auto* barcode = dynamic_cast<qvBarcode*>(made.get());
  // made still owns an object of the wrong class here, so the throw frees it; type 0 is reported
  // when nothing was created.
  if (!barcode) QvExThrow(qvFormat(qvBcMsg::kNotABarcode) << int32_t{made ? made->Type() : 0});
  made.release();
  Own(barcode);
  try {
    barcode_->Deserialize(f);
  } catch (...) {
    // A partly read barcode is dropped, leaving a blank anchor rather than a half-filled one.
    barcode_.reset();
    throw;
  }
  // Closes the barcode's record, then the anchor's, matching the two BeginDeserialize calls above.
  f->EndDeserialize();
  f->EndDeserialize();
}

// The prototypes that reading an archive creates fields and anchors from.
namespace {

qvRegistryMgr g_bcFieldRegistry;
const qvBcField g_protoBcField{qvRegObj::Sample()};
const qvBcEmbed g_protoBcEmbed{qvRegObj::Sample()};

}  // namespace
