// The objects a stream holds besides text. A field (qvTextField) is a stream of its own
// at one position of its parent: it inherits the attribute and indent level in force there
// and may reserve a width in a display. An embedded object (qvTextEmbed) is the abstract
// anchor of something drawn inside the text; the display's lines register connections
// with it so that it can ask them to repaint it. The stream keeps a clone of every field
// or object handed to it.
//
// Records (inside the stream file's nested records):
//   field   [type id 0x4878] | stream record without type id (version 1, body) |
//           unsigned 0 | reserve space (a span record)
//   object  [type id] | unsigned 0 | what the derived class adds
#pragma once

#include "lib/core/ptr_array.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/platform/undo.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_stream.h"

class qvTextField : public qvTextStream {
 public:
  qvTextField() = default;
  explicit qvTextField(const qvString& text) : qvTextStream(text) {}
  qvTextField(const qvTextField& o);
  explicit qvTextField(const qvRegObj&) { qvObj::Register(this); }
  qvTextField& operator=(const qvTextField& o);

  qvObj* NewInstance() const override { return new qvTextField(); }
  int IsDerivedFrom(uint16_t t) const override { return t == qvTextType::kField || qvTextStream::IsDerivedFrom(t); }
  uint16_t Type() const override { return qvTextType::kField; }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  const qvTextPosn* Position() const override { return position_.Stream() ? &position_ : nullptr; }
  virtual int IsEqual(const qvTextField* o) const { return o && *this == *o; }
  virtual qvTextField* Clone() const { return new qvTextField(*this); }

  bool operator==(const qvTextField& o) const {
    return qvTextStream::operator==(o) && reserve_ == o.reserve_;
  }
  bool operator!=(const qvTextField& o) const { return !(*this == o); }

  void ReserveSpace(const qvUnitSpan& width);
  const qvUnitSpan& ReserveSpace() const { return reserve_; }
  void PositionSet(qvTextStream* parent, unsigned index);

 protected:
  void Invalidate();

 private:
  qvUnitSpan reserve_;
  qvTextPosn position_;
};

class qvTextEmbed : public qvArchObj, public qvUndoObj {
 public:
  enum EmbedAtCode : int32_t { EmbedAtBaseline = 0 };

  qvTextEmbed() = default;
  // A copy takes nothing from the source: empty position, no connections, not picked.
  qvTextEmbed(const qvTextEmbed&) : qvArchObj(), qvUndoObj() {}
  qvTextEmbed& operator=(const qvTextEmbed&) { return *this; }
  ~qvTextEmbed() override = default;

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  virtual int IsEqual(const qvTextEmbed* o) const = 0;
  virtual const qvUnitSpan& Width() const = 0;
  virtual const qvUnitSpan& Height() const = 0;
  virtual int EnforceHeight() const { return 0; }
  virtual qvTextEmbed* Clone() const = 0;
  virtual void GfxDraw(qvGfxEnv& env) = 0;
  virtual void GfxDrawArea(qvGfxEnv& env, const qvRect&) { GfxDraw(env); }
  virtual void GfxSource(const qvTextGfxSource&) {}
  virtual void AdjustPosition(qvGfxEnv*, const qvCoordPair&) {}
  virtual void Hide() {}
  virtual int Pick(const qvCoordPair&, qvGfxEnv*) {
    picked_ = 1;
    return 1;
  }
  virtual void Picked(int on) { picked_ = on; }
  virtual int Picked() const { return picked_; }
  virtual EmbedAtCode EmbedAt() { return EmbedAtBaseline; }
  void Redo(unsigned short, qvStreamFile*) override {}
  void Undo(unsigned short, qvStreamFile*) override {}

  const qvTextPosn& Position() const { return position_; }
  void Position(const qvTextPosnBase& p) { position_ = p; }
  void ClearPosition() { position_ = qvTextPosnBase(); }
  void AddConnect(qvTextEmbedConnectBase* c) { connections_.Append(c); }
  void RemoveConnect(qvTextEmbedConnectBase* c);
  void Update(int flag);
  const qvRect* DispExtent() const;

 private:
  qvTextPosn position_;
  qvPtrArray<qvTextEmbedConnectBase*> connections_;
  int picked_ = 0;
};
