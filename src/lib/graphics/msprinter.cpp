// The printer driver's contexts, device modes and print job.
#include "lib/graphics/msprinter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/page.h"
#include "lib/platform/environment.h"

namespace {

// The Windows paper of each page size code from Statement (380) to the German legal
// fanfold (416).
constexpr short kWindowsPapers[] = {
    6,  7,  1,  14, 5,  16, 3,  4,  8,  9,  11, 12, 13, 15, 24, 25, 26, 19, 20,
    21, 22, 23, 33, 34, 35, 29, 30, 28, 31, 32, 27, 36, 37, 38, 39, 40, 41,
};
// The table is indexed by code minus 380, so it needs all 37 entries in code order: A4, code 389,
// takes entry 9, which is Windows paper 9. A gap would shift every later paper.
static_assert(sizeof kWindowsPapers / sizeof kWindowsPapers[0] == 416 - 380 + 1);

// An unset mode comes out as simplex, because Duplex() already turns 438 into 422.
short DmDuplexOf(const qvGfxPgDuplex& d) {
  switch (d.Duplex()) {
    case qvGfxPgDuplex::DuplexVertical: return DMDUP_VERTICAL;
    case qvGfxPgDuplex::DuplexHorizontal: return DMDUP_HORIZONTAL;
    default: return DMDUP_SIMPLEX;
  }
}

// Tenths of a millimetre, rounded half away from zero.
short TenthsOfMm(const qvUnitSpan& s) {
  return static_cast<short>(std::lround(s.ValueAsUnit(qvUnitSpan::UnitCentimetre) * 0.0004));
}

// The vector must hold at least sizeof(DEVMODEA) bytes, and the pointer is good only until the
// vector is resized or destroyed.
DEVMODEA* AsDevMode(std::vector<uint8_t>& bytes) { return reinterpret_cast<DEVMODEA*>(bytes.data()); }

}  // namespace

// The information context lives only long enough for InitUsing to work from it. Attach opens the
// one used later.
qvGfxMsPrinterDriver::qvGfxMsPrinterDriver(const qvString& driver, const qvString& device, const qvString& output,
                                           ABORTPROC abortProc, DEVMODEA* deviceMode)
    : driver_(driver), device_(device), output_(output), deviceMode_(deviceMode), abortProc_(abortProc) {
  ignorePageSettings_ = qvEnvironment::DefaultPrefBool(17460, 0);
  const HDC ic = ::CreateICA(driver_, device_, output_, deviceMode_);
  if (ic == 0) QvExThrow(qvGfxMsg::kPrinterIcFailed);
  InitUsing(ic);
  if (!::DeleteDC(ic)) QvExThrow(qvGfxMsg::kPrinterDeleteFailed);
}

// Delegating opens a fresh information context for the copy, so copying can raise the same errors
// as constructing. No context handle is shared, but the caller's device mode pointer is.
qvGfxMsPrinterDriver::qvGfxMsPrinterDriver(const qvGfxMsPrinterDriver& other)
    : qvGfxMsPrinterDriver(other.driver_, other.device_, other.output_, other.abortProc_, other.deviceMode_) {
  pageEnded_ = other.pageEnded_;
  copies_ = other.copies_;
  ignorePageSettings_ = other.ignorePageSettings_;
}

// Takes over the names and the job state but no context: one held here stays, and the new names
// count from the next Attach.
qvGfxMsPrinterDriver& qvGfxMsPrinterDriver::operator=(const qvGfxMsPrinterDriver& other) {
  driver_ = other.driver_;
  device_ = other.device_;
  output_ = other.output_;
  deviceMode_ = other.deviceMode_;
  abortProc_ = other.abortProc_;
  pageEnded_ = other.pageEnded_;
  copies_ = other.copies_;
  ignorePageSettings_ = other.ignorePageSettings_;
  return *this;
}

qvGfxMsPrinterDriver::~qvGfxMsPrinterDriver() {
  // A context still held (an environment ended inside a job) ends with the driver.
  const HDC dc = DC(), attr = AttrDC();
  // While attached for drawing both handles are the same context, so it is deleted once and the
  // second branch serves only an information context.
  if (dc != 0) {
    // The base version is named because this class's own Detach can raise an error, which must not
    // leave a destructor.
    qvGfxMsDriver::Detach(0);
    DC(0);
    AttrDC(0);
    ::DeleteDC(dc);
  } else if (attr != 0) {
    AttrDC(0);
    ::DeleteDC(attr);
  }
}

// An information context fills only the attribute handle, while a printer context fills both.
// Asking for information while a printer context is attached is therefore refused as well.
void qvGfxMsPrinterDriver::Attach(int infoOnly) {
  if (infoOnly != 0) {
    if (AttrDC() != 0) QvExThrow(qvGfxMsg::kPrinterAttached);
    const HDC ic = ::CreateICA(driver_, device_, output_, deviceMode_);
    if (ic == 0) QvExThrow(qvGfxMsg::kPrinterIcFailed);
    AttrDC(ic);
    DC(0);
  } else {
    if (DC() != 0) QvExThrow(qvGfxMsg::kPrinterAttached);
    const HDC dc = ::CreateDCA(driver_, device_, output_, deviceMode_);
    if (dc == 0) QvExThrow(qvGfxMsg::kPrinterDcFailed);
    DC(dc);
    // Measuring and drawing share one handle here, which is why Detach deletes just one.
    AttrDC(dc);
  }
  // The base attaches last, when the handles it may look at are in place.
  qvGfxMsDriver::Attach(infoOnly);
}

void qvGfxMsPrinterDriver::Detach(int infoOnly) {
  const HDC dc = infoOnly != 0 ? AttrDC() : DC();
  if (dc == 0) QvExThrow(qvGfxMsg::kPrinterNotAttached);
  // The base detaches while the context still exists. The handles are then cleared before
  // DeleteDC, so that a failure raised there leaves no stale handle for the destructor to delete
  // again.
  qvGfxMsDriver::Detach(infoOnly);
  DC(0);
  AttrDC(0);
  if (!::DeleteDC(dc)) QvExThrow(qvGfxMsg::kPrinterDeleteFailed);
}

std::vector<uint8_t> qvGfxMsPrinterDriver::DeviceModeCopy() const {
  if (deviceMode_ != nullptr) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(deviceMode_);
    // The driver's private bytes follow the public part directly, so both lengths count: a dmSize
    // of 148 with 200 extra bytes copies 348.
    std::vector<uint8_t> copy(bytes, bytes + deviceMode_->dmSize + deviceMode_->dmDriverExtra);
    // A caller's structure may be shorter than ours; the zero padding makes every field of
    // DEVMODEA writable within the buffer.
    if (copy.size() < sizeof(DEVMODEA)) copy.resize(sizeof(DEVMODEA));
    return copy;
  }
  // Zeroed memory means no field flags and no private bytes, so only what the callers flag
  // afterwards counts.
  std::vector<uint8_t> copy(sizeof(DEVMODEA), 0);
  DEVMODEA* dm = AsDevMode(copy);
  // The first 32 bytes of the name: a longer one has no terminating zero.
  const char* name = device_;
  std::strncpy(dm->dmDeviceName, name != nullptr ? name : "", CCHDEVICENAME);
  dm->dmSpecVersion = 0x400;
  dm->dmDriverVersion = static_cast<WORD>(::GetDeviceCaps(DC(), DRIVERVERSION));
  dm->dmSize = sizeof(DEVMODEA);
  return copy;
}

// The casts rely on Type() naming the real class of the command. Other command types are ignored.
void qvGfxMsPrinterDriver::DeviceCommand(const qvGfxDevCmd& cmd) {
  switch (cmd.Type()) {
    case qvGfxType::kDevStartDoc: DevStartDocCmd(static_cast<const qvGfxDevStartDoc&>(cmd)); break;
    case qvGfxType::kDevStartPage: DevStartPageCmd(static_cast<const qvGfxDevStartPage&>(cmd)); break;
    case qvGfxType::kDevGeneric: DevGenericCmd(static_cast<const qvGfxDevGeneric&>(cmd)); break;
    default: break;
  }
}

void qvGfxMsPrinterDriver::DevStartDocCmd(const qvGfxDevStartDoc& cmd) {
  const HDC dc = ValidDC();
  std::vector<uint8_t> copy = DeviceModeCopy();
  DEVMODEA* dm = AsDevMode(copy);
  // A printer driver heeds only the fields flagged in dmFields, so setting the values alone would
  // have no effect.
  dm->dmFields |= DM_COPIES | DM_DUPLEX;
  // Kept for the pages: each page that changes attributes builds a new device mode and must put
  // the copies in again.
  copies_ = cmd.Copies();
  dm->dmCopies = static_cast<short>(copies_);
  if (!ignorePageSettings_) dm->dmDuplex = DmDuplexOf(cmd.Duplex());
  ResetDevice(dc, dm);
  if (abortProc_ != nullptr) ::SetAbortProc(dc, abortProc_);
  const char* text = cmd.DocName();
  // A null document name becomes an empty one, and the string stays alive until StartDocA has read
  // it.
  const std::string name = text != nullptr ? text : "";
  const DOCINFOA doc{20, name.c_str(), nullptr, nullptr, 0};
  CheckResult(::StartDocA(dc, &doc));
}

void qvGfxMsPrinterDriver::DevStartPageCmd(const qvGfxDevStartPage& cmd) {
  const HDC dc = ValidDC();
  if (cmd.PageAttrChange() && !ignorePageSettings_) {
    // Each page starts from the caller's device mode again, so nothing set for an earlier page
    // carries over into this copy.
    std::vector<uint8_t> copy = DeviceModeCopy();
    DEVMODEA* dm = AsDevMode(copy);
    InitDMPageDesc(cmd.PageDesc(), dm);
    // The flag also enters the comparison below: a caller's mode lacking DM_COPIES or one of the
    // page flags differs in dmFields and causes a reset even when its values agree.
    dm->dmFields |= DM_COPIES;
    dm->dmCopies = static_cast<short>(copies_);
    // Compared with the caller's device mode, not with the page before.
    if (deviceMode_ == nullptr || dm->dmFields != deviceMode_->dmFields || dm->dmPaperSize != deviceMode_->dmPaperSize ||
        dm->dmOrientation != deviceMode_->dmOrientation || dm->dmDuplex != deviceMode_->dmDuplex ||
        dm->dmDefaultSource != deviceMode_->dmDefaultSource)
      ResetDevice(dc, dm);
  }
  if (abortProc_ != nullptr) ::SetAbortProc(dc, abortProc_);
  CheckResult(::StartPage(dc));
  InitDC();
  // StartPage resets the context's objects.
  LineAttr(LineAttr());
  FillAttr(FillAttr());
  TextAttr(TextAttr());
  Font(Font());
  // Set only after StartPage has succeeded, so the end of the document closes just a page that was
  // really opened.
  pageEnded_ = 0;
}

void qvGfxMsPrinterDriver::DevGenericCmd(const qvGfxDevGeneric& cmd) {
  if (cmd.Code() == qvGfxDevGeneric::CmdEndPage) {
    CheckResult(::EndPage(ValidDC()));
    pageEnded_ = 1;
  } else if (cmd.Code() == qvGfxDevGeneric::CmdEndDoc) {
    // The flag starts as 1, so a document without pages gets no EndPage, while a page left open is
    // closed before EndDoc.
    if (pageEnded_ == 0) {
      CheckResult(::EndPage(ValidDC()));
      pageEnded_ = 1;
    }
    CheckResult(::EndDoc(ValidDC()));
  }
}

void qvGfxMsPrinterDriver::InitDMPageDesc(const qvGfxPageDesc& page, DEVMODEA* dm) const {
  if (ignorePageSettings_) return;
  dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_DUPLEX;
  // Size() reports an unset size as Letter: 436 becomes 382, entry 2 of the table, Windows paper
  // 1.
  const uint32_t code = page.Size().Size();
  if (code >= qvGfxPgSize::SizeStatement && code <= qvGfxPgSize::SizeFanfoldGermanLegal) {
    dm->dmPaperSize = kWindowsPapers[code - qvGfxPgSize::SizeStatement];
  } else {
    // A custom size has no Windows paper number, so its length and width are flagged and given
    // instead; 210 mm becomes 2100.
    dm->dmPaperSize = 0;
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm->dmPaperLength = TenthsOfMm(page.Size().Height());
    dm->dmPaperWidth = TenthsOfMm(page.Size().Width());
  }
  // The dimensions above come from the size itself, not from the page's Width() and Height(),
  // which are already turned for landscape; the turn is passed on only here.
  dm->dmOrientation = page.Orient().Orient() == qvGfxPgOrient::OrientLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm->dmDuplex = DmDuplexOf(page.Duplex());
  // An unset tray reads as 0 and leaves the source the device mode already had.
  if (page.Input().Input() > 0) dm->dmDefaultSource = static_cast<short>(page.Input().Input());
}

void qvGfxMsPrinterDriver::CheckResult(int result) {
  if (result >= 0) return;
  // Read before AbortDoc, which could overwrite the thread's last error.
  const DWORD error = ::GetLastError();
  ::AbortDoc(ValidDC());
  uint16_t id = qvGfxMsg::kPrintError;
  switch (result) {
    case SP_OUTOFMEMORY: id = qvGfxMsg::kPrintOutOfMemory; break;
    case SP_OUTOFDISK: id = qvGfxMsg::kPrintOutOfDisk; break;
    case SP_USERABORT: id = qvGfxMsg::kPrintUserAbort; break;
    case SP_APPABORT: id = qvGfxMsg::kPrintAppAbort; break;
    default: break;  // SP_ERROR, and any other failure: the job failed
  }
  QvExThrow(id, error == ERROR_PRINT_CANCELLED || (result & SP_NOTREPORTED) != 0 ? 1 : 0);
}
