// The metafile driver's clipped text.
#include "lib/graphics/msmetafile.h"

// Converts the current clip rectangle to device coordinates and passes it with the text to
// TextAtPosition; the draw mode is ignored.
void qvGfxMsMetafileDriver::AbsText(const qvString& text, DrawMode) {
  long left, top, right, bottom;
  DevRect(ClipRect(0), &left, &top, &right, &bottom);
  const RECT clip{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  TextAtPosition(text, ETO_CLIPPED, &clip);
}
