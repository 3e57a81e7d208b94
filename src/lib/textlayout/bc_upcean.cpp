/*
 * Gives the EAN and UPC-A barcodes their widths and validation, and draws them. The Draw methods
 * share one template and differ in drawer class, kind and how far the guard bars reach beyond the
 * data bars. The width indices of the elements, 0 to 3, select the spans that InitializeBars sets.
 */
#include "lib/textlayout/bc_upcean.h"

#include <string>

#include "lib/textlayout/bc_drawers.h"
#include "lib/textlayout/bc_symbol_steps.h"
#include "symbology/upcean.h"

namespace {

// One pass of the kind's elements through its drawer: data bars to the bar height, guard
// bars (and UPC-A's first and last digit) to the guard height; with an environment the
// digits around the guards.
template <class Drawer>
void DrawUpcEan(qvBcEanUpc& barcode, qvbc::UpcEanKind kind, double extension, qvGfxEnv* env, const qvUnitSpan& width,
                qvCoordPair* extent) {
  qvBcField& valid = *barcode.TextField();
  // Called before the text is read: valid is a reference, so the elements and the printed digits
  // both use the field as this call leaves it.
  barcode.TextDisplay();
  const qvUnitSpan bar = barcode.BarHeight();
  // The extension is added to the current bar height, so the guards keep their extra length when
  // that height changes.
  const qvUnitSpan guard = bar + qvbc::InchSpan(extension);
  Drawer drawer(&barcode, env, width, guard);
  drawer.Draw(qvbc::UpcEanElements(kind, qvbc::StreamText(valid)), bar);
  if (env) drawer.DrawDigits(valid, barcode.FontMapper());
  if (extent) *extent = qvCoordPair(drawer.Width(), drawer.Height());
}

}  // namespace

qvBcEanUpc::qvBcEanUpc(int checksum, const qvUnitSpan& barHeight) : qvBcWidthFrame(checksum, TextNone, barHeight) {
  InitializeBars();
}

qvBcEanUpc::qvBcEanUpc(const qvBcEanUpc& o) : qvBcWidthFrame(o) { InitializeBars(); }

void qvBcEanUpc::InitializeBars() {
  // The steps are not exact multiples of the first entry: two modules are 0.0267, not 0.026.
  const double modules[] = {0.013, 0.0267, 0.04, 0.0533};
  for (unsigned i = 0; i < 4; ++i) {
    BarWidth(i, qvbc::InchSpan(modules[i]));
    BarSpace(i, qvbc::InchSpan(modules[i]));
  }
}

int qvBcEanUpc::ValidField(qvBcField* field) const {
  qvbc::ConformText(*field, qvbc::UpcEanValid(Kind(), qvbc::StreamText(*field)));
  return 1;
}

int qvBcEanUpc::ValidChar(char16_t c) const { return qvbc::UpcEanValidChar(c) ? 1 : 0; }

qvUnitSpan qvBcEanUpc::SetBarAttr(double inches) const { return qvbc::InchSpan(inches); }

unsigned qvBcEanUpc::CharToCode(unsigned short c) const { return qvbc::IsDigit16(c) ? c - 48u : 44u; }

unsigned short qvBcEanUpc::CodeToChar(unsigned code) const { return code < 10 ? static_cast<unsigned short>(u'0' + code) : 0; }

void qvBcEan13::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  DrawUpcEan<qvBcDrawWidthEan>(*this, Kind(), 0.07, env, width, extent);
}

unsigned qvBcEan13::ParityIndex(unsigned leadingDigit, unsigned position) const {
  if (leadingDigit > 9 || position > 5) return 1;
  // Position 0 reads bit 5 and position 5 reads bit 0; a clear bit means set A, the same reading
  // UpcEanElements uses.
  return ((symbology::kEan13Parity[leadingDigit] >> (5 - position)) & 1u) == 0 ? 1 : 0;
}

void qvBcEan8::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  DrawUpcEan<qvBcDrawWidthEan8>(*this, Kind(), 0.06, env, width, extent);
}

void qvBcUpc::Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) {
  DrawUpcEan<qvBcDrawWidthUpc>(*this, Kind(), 0.07, env, width, extent);
}
