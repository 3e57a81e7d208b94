// The recording driver and environment.
#include "lib/graphics/testing/recording_driver.h"

#include <utility>

std::string GfxText(const qvUnitSpan& s) { return std::to_string(s.ValueAsUnit(qvUnitSpan::UnitInch)); }
std::string GfxText(const qvCoordPair& p) { return GfxText(p.X()) + "," + GfxText(p.Y()); }
std::string GfxText(const qvRect& r) { return GfxText(r.TopLeft()) + " " + GfxText(r.BottomRight()); }

qvGfxRecordingDriver::qvGfxRecordingDriver(long width, long height, long dpi) : width_(width), height_(height), dpi_(dpi) {
  // Sets the base class's scale to the same resolution that DevInfo reports; Resolution keeps the
  // two together later.
  InitDeviceUnitsPerInch(dpi, dpi);
}

// Rotates first and then converts to pixels, so the logged numbers show where the point lands on
// the device: at 300 dpi an unrotated 72000 becomes 300.
std::string qvGfxRecordingDriver::Points(const qvCoordPair& a) const {
  long x = 0, y = 0;
  DevPoint(RotatePoint(a), &x, &y);
  return std::to_string(x) + "," + std::to_string(y);
}

void qvGfxRecordingDriver::AbsLine(const qvCoordPair& to, DrawMode mode) {
  log_.push_back("line " + GfxText(position_) + " " + GfxText(to) + " = " + Points(position_) + " " + Points(to) +
                 " mode " + std::to_string(mode));
  // Moved after logging, because the line starts at the old position. The next line then continues
  // from this end point.
  position_ = to;
}

// Shared by fills, rectangles, checks and buttons; for a button the mode number is its
// ButtonState.
void qvGfxRecordingDriver::Record(const char* op, const qvRect& r, DrawMode mode) {
  log_.push_back(std::string(op) + " " + GfxText(r) + " = " + Points(r.TopLeft()) + " " + Points(r.BottomRight()) +
                 " mode " + std::to_string(mode));
}

void qvGfxRecordingDriver::AbsText(const qvString& text, DrawMode mode) {
  log_.push_back("text \"" + std::string(static_cast<const char*>(text)) + "\" at " + GfxText(position_) + " mode " +
                 std::to_string(mode));
}

void qvGfxRecordingDriver::AbsLogo(const qvGfxLogo&, const qvUnitSpan& w, const qvUnitSpan& h, DrawMode mode) {
  log_.push_back("logo " + GfxText(w) + "x" + GfxText(h) + " at " + GfxText(position_) + " mode " + std::to_string(mode));
}

void qvGfxRecordingDriver::AbsLogo(const qvGfxLogo&, DrawMode mode) {
  log_.push_back("logo at " + GfxText(position_) + " mode " + std::to_string(mode));
}

int qvGfxRecordingDriver::AbsScroll(const qvUnitSpan& dx, const qvUnitSpan& dy, const qvRect& area) {
  log_.push_back("scroll " + GfxText(dx) + "," + GfxText(dy) + " in " + GfxText(area));
  // Nothing is moved; the caller gets the answer set through ScrollAnswer, 0 by default.
  return scrollAnswer_;
}

// With a map set, the base class is handed the mapped colour in place of the one asked for, so it
// realises the substitute.
qvGfxColour* qvGfxRecordingDriver::Reconcile(const qvGfxColour* c) {
  if (!colourMap_) return qvGfxDriver::Reconcile(c);
  const qvGfxColour mapped = colourMap_(*c);
  return qvGfxDriver::Reconcile(&mapped);
}

// Works on a copy of the typeface, because renaming the font's own would change the font the
// caller passed in. The base class makes the device font first; Generate then redoes it with the
// renamed copy at the height asked for, and the copy is handed to the font through
// UnpooledTypeface.
qvGfxFont* qvGfxRecordingDriver::Reconcile(const qvGfxFont* f) {
  // The device's own typeface: the font's, under the face the device font is made with.
  auto* typeface = new qvGfxTypeface(*f->Typeface());
  typeface->Name(DeviceFace(*f));
  qvGfxFont* made = qvGfxDriver::Reconcile(f);
  made->Generate(made->DevInfo(), typeface, f->Height());
  made->UnpooledTypeface(typeface);
  return made;
}

qvString qvGfxRecordingDriver::DeviceFace(const qvGfxFont& f) const {
  // A null answer means the face has no substitute, and the font's own name is used.
  const qvString* substitute = SubstituteFont(f.Name());
  return substitute ? *substitute : f.Name();
}

void qvGfxRecordingDriver::DeviceCommand(const qvGfxDevCmd& cmd) { log_.push_back("command " + std::to_string(cmd.Type())); }

void qvGfxRecordingDriver::Attach(int infoOnly) {
  // Counted and logged before the base class runs, so whatever the base call logs comes after this
  // line.
  ++attaches_;
  log_.push_back("attach " + std::to_string(infoOnly));
  qvGfxDriver::Attach(infoOnly);
}

void qvGfxRecordingDriver::Detach(int infoOnly) {
  ++detaches_;
  log_.push_back("detach " + std::to_string(infoOnly));
  qvGfxDriver::Detach(infoOnly);
}

void qvGfxRecordingDriver::CaretMove(const qvCoordPair& p) {
  // Kept as well as logged, since CaretPosition answers from it.
  caretAt_ = p;
  log_.push_back("caret move " + GfxText(p));
}

void qvGfxRecordingDriver::CaretSize(const qvUnitSpan& w, const qvUnitSpan& h) {
  caretW_ = w, caretH_ = h;
  log_.push_back("caret size " + GfxText(w) + "x" + GfxText(h));
}

void qvGfxRecordingDriver::SetClipRect(const qvRect& r) { log_.push_back("clip " + GfxText(r)); }

// Empties the whole log, not just the lines returned, so a second call with another prefix finds
// none of the older lines. The prefix is compared as plain text: "rect" also picks up
// "rect+options" lines.
std::vector<std::string> qvGfxRecordingDriver::Take(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log_)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  log_.clear();
  return out;
}

void qvGfxRecordingEnv::LoadSubstituteFonts() {
  // Clears first so that faces from an earlier table do not outlive a new one given to
  // Substitutes. The count lets a test tell how often the loading ran.
  ClearSubstituteFonts();
  ++loads_;
  for (const auto& [face, substitute] : table_) SetSubstituteFont(face, substitute);
}
