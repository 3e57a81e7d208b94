// Repaint requests from embedded objects and display lines up to the display's host.
#include "lib/textlayout/text_connect.h"

#include "lib/graphics/scroll.h"
#include "lib/richtext/text_field.h"

// A null env falls back to the form without one. The scrolling view takes precedence over the
// outer connection, and with neither set the request is dropped.
void qvTextGfxConnect::InvalidateArea(qvGfxEnv* env, const qvRect& r, int flag) {
  if (!env) return InvalidateArea(r, flag);
  if (view_) view_->InvalidateArea(env, r, flag);
  else if (outer_) outer_->InvalidateArea(env, r, flag);
}

void qvTextGfxConnect::InvalidateArea(const qvRect& r, int flag) {
  if (view_) view_->InvalidateArea(r, flag);
  else if (outer_) outer_->InvalidateArea(r, flag);
}

void qvTextGfxConnect::OnChange(int code) {
  if (view_) view_->OnChange(code);
  else if (outer_) outer_->OnChange(code);
}

void qvTextGfxConnect::BeginPaint(qvGfxEnv& env) const {
  if (view_) view_->BeginPaint(&env);
}

void qvTextGfxConnect::BeginPaint(qvGfxEnv& env, qvRect& area) const {
  if (view_) view_->BeginPaint(&env, area);
}

void qvTextGfxConnect::EndPaint(qvGfxEnv& env) const {
  if (view_) view_->EndPaint(&env);
}

// The size is cached here so that InvalidateArea can later tell a resize from a plain repaint. The
// object is given this connection's address, which the destructor withdraws; a null object leaves
// the size zero and registers nothing.
qvTextEmbedConnect::qvTextEmbedConnect(qvTextEmbed* object, qvTextDispLineConnect* line)
    : object_(object), line_(line) {
  if (!object_) return;
  width_ = object_->Width();
  height_ = object_->Height();
  object_->AddConnect(this);
}

// Copies the cached size, not the object's present one, so a size change the source has not yet
// noticed is still detected by the copy.
qvTextEmbedConnect::qvTextEmbedConnect(const qvTextEmbedConnect& o)
    : qvTextEmbedConnectBase(o), object_(o.object_), line_(o.line_), width_(o.width_), height_(o.height_) {
  if (object_) object_->AddConnect(this);
}

qvTextEmbedConnect::~qvTextEmbedConnect() {
  if (object_) object_->RemoveConnect(this);
}

// Compares cached sizes. While its resized flag is set, a connection equals nothing, not even
// itself.
bool qvTextEmbedConnect::operator==(const qvTextEmbedConnect& o) const {
  return !resized_ && !o.resized_ && object_ == o.object_ && width_ == o.width_ && height_ == o.height_;
}

qvUnitSpan qvTextEmbedConnect::EmbedY() const {
  if (!object_ || !line_) return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  return PlaceY(line_->BaselineOffset(), line_->LineHeight());
}

// Uses the object's current height and needs a non-null object, which EmbedY checks. With baseline
// 20, line height 30 and object height 8, case 0 gives 12, case 2 gives 22 and the default 0.
qvUnitSpan qvTextEmbedConnect::PlaceY(const qvUnitSpan& baseline, const qvUnitSpan& lineHeight) const {
  switch (static_cast<int>(object_->EmbedAt())) {
    case 0: return baseline - object_->Height();
    case 2: return lineHeight - object_->Height();
    default: return qvUnitSpan(qvUnitSpan::UnitInch, 0);
  }
}

void qvTextEmbedConnect::InvalidateArea(const qvRect& r, int code) {
  if (!object_ || !line_) return;
  if (object_->Width() == width_ && object_->Height() == height_) {
    line_->InvalidateArea(r + qvCoordPair(x_, EmbedY()), code);
    return;
  }
  // The old placement no longer holds, so r is dropped and the display updated instead. Size and
  // flag are stored first: the update then sees the new values, and the next request at this size
  // takes the plain repaint path.
  width_ = object_->Width();
  height_ = object_->Height();
  resized_ = 1;
  line_->UpdateDisplay();
}

void qvTextEmbedConnect::AdjustPosition(qvGfxEnv* env, const qvCoordPair& offset) const {
  if (object_) object_->AdjustPosition(env, offset);
}

int qvTextEmbedConnect::Pick(const qvCoordPair& point, qvGfxEnv* env) const {
  return object_ ? object_->Pick(point, env) : 0;
}
