// The items that hold an object: a field (a stream of its own) or an embedded object.
#include "lib/richtext/field_depth.h"
#include "lib/richtext/markup_out.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_field.h"

namespace {

// A field's stream takes the source's text attribute pool, else its mapper, else its pool.
void BindField(qvTextField& field, const qvTextGfxSource& source) {
  // Only the first source available is handed over; with none of them the field keeps what its
  // clone came with.
  if (source.TextAttrPool()) field.TextAttrPool(source.TextAttrPool());
  else if (source.Mapper()) field.FontMapper(source.Mapper());
  else if (source.Pool()) field.AttrPool(source.Pool());
}

}  // namespace

qvTextStrField::qvTextStrField(const qvTextField& field, const qvTextGfxSource& source) {
  // A field is a stream that can hold fields, so cloning one may come back here; the depth object
  // therefore lives through the whole constructor.
  qvTextFieldDepth depth;
  field_ = field.Clone();
  BindField(*field_, source);
}

qvTextStrField::~qvTextStrField() { delete field_; }

void qvTextStrField::AppendText(qvString& out, unsigned, unsigned, int expandFields) const {
  if (!expandFields || !field_) return;
  // The field's text is gathered apart and then appended, since out already holds the text in
  // front.
  qvString text;
  field_->Text(text, 1);
  out += text;
}

void qvTextStrField::CollectField(qvPtrArray<qvTextField*>& out) const {
  if (field_) out.Append(field_);
}

void qvTextStrField::Markup(qvTextMkOut& out, unsigned, unsigned, int expandFields, const qvTextAttr*& lastAttr) const {
  if (!field_) return;
  if (!expandFields) {
    out.Field(field_);
    return;
  }
  field_->MarkupNested(out);
  // The field's own attributes have been written in between, so the attribute noted before it no
  // longer counts as the last one.
  lastAttr = nullptr;
}

int qvTextStrField::IsEqual(const qvTextStrItem& other) const {
  const qvTextField* o = static_cast<const qvTextStrField&>(other).field_;
  // Two empty items are equal; an empty and a filled one are not.
  if (!field_ || !o) return field_ == o;
  // The classes are compared first, so that IsEqual gets a field of its own class.
  return field_->Type() == o->Type() && field_->IsEqual(o);
}

qvTextStrItem* qvTextStrField::Clone(const qvTextGfxSource& source) const {
  if (!field_) return new qvTextStrField();
  return new qvTextStrField(*field_, source);
}

void qvTextStrField::SetGfxSource(const qvTextGfxSource& source) {
  if (field_) BindField(*field_, source);
}

void qvTextStrField::SetUndoContext(qvUndoContext* context) {
  if (field_) field_->UndoContext(context);
}

qvTextStrEmbed::qvTextStrEmbed(const qvTextEmbed& object, const qvTextGfxSource* source) : object_(object.Clone()) {
  // Without a source, as when PosnInsert makes the item, the object keeps what its clone came
  // with.
  if (source) object_->GfxSource(*source);
}

qvTextStrEmbed::~qvTextStrEmbed() {
  if (!object_) return;
  // The position refers to a stream, so it is cleared while the object still exists.
  object_->ClearPosition();
  delete object_;
}

void qvTextStrEmbed::CollectEmbed(qvPtrArray<qvTextEmbed*>& out) const {
  if (object_) out.Append(object_);
}

void qvTextStrEmbed::Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const {
  if (object_) out.Embed(object_);
}

int qvTextStrEmbed::IsEqual(const qvTextStrItem& other) const {
  const qvTextEmbed* o = static_cast<const qvTextStrEmbed&>(other).object_;
  if (!object_ || !o) return object_ == o;
  // As with fields, the classes must match before the contents are compared.
  return object_->Type() == o->Type() && object_->IsEqual(o);
}

qvTextStrItem* qvTextStrEmbed::Clone(const qvTextGfxSource& source) const {
  // The cloning constructor needs an object to copy, so an empty item gives another empty one.
  if (!object_) return new qvTextStrEmbed();
  return new qvTextStrEmbed(*object_, &source);
}

void qvTextStrEmbed::SetGfxSource(const qvTextGfxSource& source) {
  if (object_) object_->GfxSource(source);
}

void qvTextStrEmbed::SetUndoContext(qvUndoContext* context) {
  if (object_) object_->UndoContext(context);
}
