// qvGfxMsEnv: the Windows graphic environment, for a window, for a printer named by its
// driver, device and output, or for a pair of device contexts (an enhanced-metafile
// recording, or any context a host has). It owns the matching driver, runs the window's
// paint cycle, forwards palette messages, finds the default printer and makes the small
// preview metafile of a recorded page. A host program makes it; the libraries draw
// through qvGfxEnv and qvGfxDriver.
#pragma once

#include <memory>

#include "lib/graphics/env.h"
#include "lib/graphics/msdisplay.h"
#include "lib/graphics/msdriver.h"
#include "port/gdi/api/gdi_windows.h"

class qvGfxMsEnv : public qvGfxEnv {
 public:
  // A display driver on a display context of the window.
  qvGfxMsEnv(HWND window, int informationOnly);
  // A display driver on the host's context, which must outlive the environment.
  qvGfxMsEnv(qvGfxMsDisplayContext& context, int informationOnly);
  // A printer driver.
  qvGfxMsEnv(const qvString& driver, const qvString& device, const qvString& output, int informationOnly,
             ABORTPROC abortProc, DEVMODEA* deviceMode);
  // A metafile driver (metafile non-zero) or a plain GDI driver on the contexts;
  // information only without a drawing context, which the drivers refuse (17568).
  qvGfxMsEnv(HDC drawing, HDC reference, int metafile);
  ~qvGfxMsEnv() override;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return qvGfxType::kMsEnv; }
  int IsDerivedFrom(uint16_t id) const override { return id == Type() || qvGfxEnv::IsDerivedFrom(id); }

  using qvGfxEnv::WindowPaint;
  // The paint message: the paint rectangle painted; while the environment draws, the
  // window's update rectangle becomes an invalid area painted afterwards.
  void WindowPaint() override;
  // The window procedure paints at once when the window has an update region.
  void WindowUpdate() override;
  void WindowTimer() override {}
  // A preview of the recorded page, 200 pixels on its longer side, as enhanced-metafile
  // bytes the caller frees with delete[]; nothing on any failure. The recording ends.
  void GetMetaFileData(unsigned char** bytes, unsigned* size, const qvRect& frame) override;
  qvGfxDriver* Driver() const override { return driver_.get(); }

  uintptr_t WindowHandle() const { return driver_->WindowHandle(); }
  HDC DeviceContext() const { return driver_->DC(); }
  const qvString& DriverName() const { return driver_->DriverName(); }
  const qvString& DeviceName() const { return driver_->DeviceName(); }
  const qvString& OutputLoc() const { return driver_->OutputLoc(); }
  int QueryNewPalette() { return driver_->QueryNewPalette(); }
  void PaletteChanged(HWND window) { driver_->PaletteChanged(window); }

  static void SetBitmapPalette(HPALETTE palette) { qvGfxMsDriver::SetBitmapPalette(palette); }
  static void Instance(uintptr_t instance) { qvGfxMsDriver::Instance(instance); }
  // The profile's [windows] device entry "device,driver,output": 1 and the three names
  // when it has all three; 0 and the strings unchanged otherwise.
  static int GetDefaultPrinter(qvString& driver, qvString& device, qvString& output);
  // The same split of one entry.
  static int SplitPrinterEntry(const char* entry, qvString& driver, qvString& device, qvString& output);

 private:
  qvGfxMsEnv();
  void FitToDevice();

  qvGfxMsDisplayContext context_;
  std::unique_ptr<qvGfxMsDriver> driver_;
};
