// The Windows printer driver: the GDI driver on printer contexts named by driver, device
// and output, turning the device commands into a print job.
//
// The job, command by command:
//   start of document  a copy of the device mode with the copies and duplex; ResetDCA,
//                      the abort procedure, StartDocA
//   start of page      with the page's attribute change flag: the page's paper,
//                      orientation, duplex and tray into a copy of the device mode, and
//                      ResetDCA when they differ from the caller's device mode; StartPage
//                      and the attributes set again (StartPage resets the context)
//   end page (7)       EndPage
//   end document (8)   EndPage when a page is open, EndDoc
// Every failed call cancels the job with AbortDoc before its message is raised. With
// preference 17460 the pages' settings are left to the printer.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/graphics/msdevice_ids.h"
#include "lib/graphics/msdriver.h"
#include "port/gdi/api/gdi_windows.h"

class qvGfxDevStartDoc;
class qvGfxDevStartPage;
class qvGfxDevGeneric;
class qvGfxPageDesc;

class qvGfxMsPrinterDriver : public qvGfxMsDriver {
 public:
  // The device mode, when given, is the caller's and must outlive the driver. An
  // information context gives the resolution and printing offsets (17812, 17809).
  qvGfxMsPrinterDriver(const qvString& driver, const qvString& device, const qvString& output, ABORTPROC abortProc,
                       DEVMODEA* deviceMode);
  qvGfxMsPrinterDriver(const qvGfxMsPrinterDriver& other);
  qvGfxMsPrinterDriver& operator=(const qvGfxMsPrinterDriver& other);
  ~qvGfxMsPrinterDriver() override;

  uint16_t Type() const override { return qvGfxType::kMsPrinterDriver; }
  int IsDerivedFrom(uint16_t id) const override { return id == Type() || qvGfxMsDriver::IsDerivedFrom(id); }
  void DeviceCommand(const qvGfxDevCmd& cmd) override;
  // 1: an information context; 0: a printer context for drawing.
  void Attach(int infoOnly) override;
  void Detach(int infoOnly) override;
  const qvString& DriverName() const override { return driver_; }
  const qvString& DeviceName() const override { return device_; }
  const qvString& OutputLoc() const override { return output_; }

  int PageEnded() const { return pageEnded_; }
  int IgnorePageSettings() const { return ignorePageSettings_; }

 protected:
  // ResetDCA; a test counts the resets here.
  virtual void ResetDevice(HDC dc, const DEVMODEA* deviceMode) { ::ResetDCA(dc, deviceMode); }

 private:
  void DevStartDocCmd(const qvGfxDevStartDoc& cmd);
  void DevStartPageCmd(const qvGfxDevStartPage& cmd);
  void DevGenericCmd(const qvGfxDevGeneric& cmd);
  void InitDMPageDesc(const qvGfxPageDesc& page, DEVMODEA* deviceMode) const;
  void CheckResult(int result);
  // The caller's device mode and its private bytes, or a 148-byte one naming the device.
  std::vector<uint8_t> DeviceModeCopy() const;

  qvString driver_;
  qvString device_;
  qvString output_;
  DEVMODEA* deviceMode_ = nullptr;
  ABORTPROC abortProc_ = nullptr;
  int pageEnded_ = 1;
  int copies_ = 1;
  int ignorePageSettings_ = 0;
};
