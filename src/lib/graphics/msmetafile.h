// The Windows metafile driver: the GDI driver recording into an enhanced-metafile context.
// No clip region is recorded (the clip stack still keeps the rectangles); text is cut at
// the current clip rectangle by ExtTextOutA itself.
#pragma once

#include "lib/graphics/msdriver.h"

class qvGfxMsMetafileDriver : public qvGfxMsDriver {
 public:
  // The reference context defaults to the recording one; no recording raises 17568.
  explicit qvGfxMsMetafileDriver(HDC recording, HDC reference = 0) : qvGfxMsDriver(recording, reference) {}
  qvGfxMsMetafileDriver(const qvGfxMsMetafileDriver& other) : qvGfxMsDriver(other.DC(), other.AttrDC()) {}
  qvGfxMsMetafileDriver& operator=(const qvGfxMsMetafileDriver&) = delete;

  void AbsText(const qvString& text, DrawMode mode) override;
  void SetClipRect(const qvRect&) override {}
};
