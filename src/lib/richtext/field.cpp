// Fields and the embedded-object anchor: copying, positions in the parent, records,
// connections.
#include "lib/platform/stream_file.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_range.h"

// Copies, archives and redraws a field, which is a text stream with a reserved width, and keeps
// the connections of an embedded object. A field's stream part is handled before reserve_, when
// copying as well as in its record. Changes of an embedded object reach the display through its
// connections.
qvTextField::qvTextField(const qvTextField& o) : qvTextStream(o), reserve_(o.reserve_) {}

qvTextField& qvTextField::operator=(const qvTextField& o) {
  qvTextStream::operator=(o);
  reserve_ = o.reserve_;
  return *this;
}

void qvTextField::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvTextStream::Serialize(f, 0);
  f->WriteNum(uint32_t{0});
  reserve_.Serialize(f, 0);
  f->EndSerialize();
}

// Reads back in the order Serialize writes: stream, 32-bit number, reserve. Moving one of them on
// one side alone shifts the values after it.
void qvTextField::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvTextStream::Deserialize(f);
  uint32_t version = 0;
  f->ReadNum(&version);
  reserve_.Deserialize(f);
  f->EndDeserialize();
}

void qvTextField::ReserveSpace(const qvUnitSpan& width) {
  reserve_ = width;
  UpdateDisplay();
}

void qvTextField::PositionSet(qvTextStream* parent, unsigned index) {
  position_.Associate(parent, index, qvTextPosnBase::PosnAdvance);
}

void qvTextField::Invalidate() {
  if (!Display()) return;
  // The largest 32-bit end index makes the range cover the field whatever its length.
  const qvTextRange whole(this, 0, 0xFFFFFFFF);
  Display()->UpdateSelected(nullptr, whole, nullptr, 1);
}

void qvTextEmbed::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  f->WriteNum(uint32_t{0});
  f->EndSerialize();
}

void qvTextEmbed::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  f->EndDeserialize();
}

// Drops the first entry equal to c and stops; a pointer not in the list changes nothing. The
// connection itself is not deleted.
void qvTextEmbed::RemoveConnect(qvTextEmbedConnectBase* c) {
  for (uint32_t i = 0; i < connections_.Count(); ++i) {
    if (connections_[i] == c) {
      connections_.RemoveAt(i);
      return;
    }
  }
}

void qvTextEmbed::Update(int flag) {
  const qvRect area(qvCoordPair(), qvCoordPair(Width(), Height()));
  for (uint32_t i = 0; i < connections_.Count(); ++i) connections_[i]->InvalidateArea(area, flag);
}

// The first connection with an extent decides, so their order matters; null when none has one.
const qvRect* qvTextEmbed::DispExtent() const {
  for (uint32_t i = 0; i < connections_.Count(); ++i)
    if (const qvRect* r = connections_[i]->DispExtent()) return r;
  return nullptr;
}
