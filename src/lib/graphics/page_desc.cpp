// Orientation, duplex, tray, bin and the page description: records and comparisons.
#include "lib/graphics/page.h"
#include "lib/graphics/devobj_record.h"


// Writes and reads the page settings as records, each through a shared helper that wraps the
// fields given in a lambda in the base class's record. Every Serialize and its Deserialize must
// handle the same fields in the same order. The page description nests the records of its five
// parts and swaps width and height for landscape when asked, leaving the stored size unturned.
void qvGfxPgOrient::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] { f->WriteNum(static_cast<uint32_t>(orient_)); });
}

void qvGfxPgOrient::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    // Starting from the unset code keeps the orientation unset if the read stores nothing.
    uint32_t v = OrientUnset;
    f->ReadNum(&v);
    orient_ = static_cast<Orientation>(v);
  });
}

void qvGfxPgDuplex::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] { f->WriteNum(static_cast<uint32_t>(duplex_)); });
}

void qvGfxPgDuplex::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    uint32_t v = DuplexUnset;
    f->ReadNum(&v);
    duplex_ = static_cast<DuplexMode>(v);
  });
}

template <uint16_t kType>
void qvGfxPgNumber<kType>::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] { f->WriteNum(number_); });
}

template <uint16_t kType>
void qvGfxPgNumber<kType>::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] { f->ReadNum(&number_); });
}

// The template's bodies are only in this source file, so other files link against these two
// instantiations; a further number type needs its own line here.
template class qvGfxPgNumber<qvGfxType::kPgInput>;
template class qvGfxPgNumber<qvGfxType::kPgOutput>;

qvGfxPageDesc::qvGfxPageDesc(const qvGfxPgDuplex& duplex, const qvGfxPgInput& input, const qvGfxPgOrient& orient,
                             const qvGfxPgOutput& output, const qvGfxPgSize& size) {
  size_ = size;
  orient_ = orient;
  // This assignment takes only the mode, so the member keeps its own name and driver link, unlike
  // the other four parts.
  duplex_ = duplex;
  input_ = input;
  output_ = output;
}

void qvGfxPageDesc::Parts(const qvGfxPageDesc& o) {
  size_ = o.size_;
  orient_ = o.orient_;
  duplex_ = o.duplex_;
  input_ = o.input_;
  output_ = o.output_;
}

// The parts compare by effective value: an unset orientation equals portrait, and an unset tray
// equals tray 0.
bool qvGfxPageDesc::operator==(const qvGfxPageDesc& o) const {
  return qvGfxDevObj::operator==(o) && size_ == o.size_ && orient_ == o.orient_ && duplex_ == o.duplex_ &&
         input_ == o.input_ && output_ == o.output_;
}

// Letter in landscape gives 11 inches here and 8.5 as the height. The reference points into this
// description and must not outlive it.
const qvUnitSpan& qvGfxPageDesc::Width() const {
  return orient_.Orient() == qvGfxPgOrient::OrientLandscape ? size_.Height() : size_.Width();
}

const qvUnitSpan& qvGfxPageDesc::Height() const {
  return orient_.Orient() == qvGfxPgOrient::OrientLandscape ? size_.Width() : size_.Height();
}

void qvGfxPageDesc::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    // With flags 0 the parts carry no type id, as their classes are fixed and Deserialize reads
    // straight into the members.
    size_.Serialize(f, 0);
    orient_.Serialize(f, 0);
    duplex_.Serialize(f, 0);
    input_.Serialize(f, 0);
    output_.Serialize(f, 0);
  });
}

void qvGfxPageDesc::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    size_.Deserialize(f);
    orient_.Deserialize(f);
    duplex_.Deserialize(f);
    input_.Deserialize(f);
    output_.Deserialize(f);
  });
}
