// The Windows graphic environment: its drivers, the paint cycle, the default printer and
// the preview of a recorded page.
#include "lib/graphics/msenv.h"

#include <cstring>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/msmetafile.h"
#include "lib/graphics/msprinter.h"

// Every public constructor puts one driver in driver_ and then fits the page to it, and painting,
// the window handle and the preview all go through that driver. The attach count tells the paint
// cycle whether a paint is already running: the outermost call paints between BeginPaint and
// EndPaint, while a nested one only notes the area for later. The preview plays the recorded page
// into a memory bitmap and wraps that bitmap in a new metafile. The printer lookup is static and
// needs no driver. The default constructor leaves driver_ empty.
qvGfxMsEnv::qvGfxMsEnv() : qvGfxEnv(0) {}

qvGfxMsEnv::qvGfxMsEnv(HWND window, int informationOnly) : qvGfxEnv(informationOnly), context_(window) {
  // The driver works on the member context_, which is declared before driver_ and so is built
  // earlier and destroyed later.
  driver_ = std::make_unique<qvGfxMsDisplayDriver>(context_);
  FitToDevice();
}

qvGfxMsEnv::qvGfxMsEnv(qvGfxMsDisplayContext& context, int informationOnly) : qvGfxEnv(informationOnly) {
  driver_ = std::make_unique<qvGfxMsDisplayDriver>(context);
  FitToDevice();
}

qvGfxMsEnv::qvGfxMsEnv(const qvString& driver, const qvString& device, const qvString& output, int informationOnly,
                       ABORTPROC abortProc, DEVMODEA* deviceMode)
    : qvGfxEnv(informationOnly) {
  driver_ = std::make_unique<qvGfxMsPrinterDriver>(driver, device, output, abortProc, deviceMode);
  FitToDevice();
}

qvGfxMsEnv::qvGfxMsEnv(HDC drawing, HDC reference, int metafile) : qvGfxEnv(drawing == 0 ? 1 : 0) {
  if (metafile) driver_ = std::make_unique<qvGfxMsMetafileDriver>(drawing, reference);
  else driver_ = std::make_unique<qvGfxMsDriver>(drawing, reference);
  FitToDevice();
}

// Dropping the driver in the body ends it while context_ and the base class are still whole.
qvGfxMsEnv::~qvGfxMsEnv() { driver_.reset(); }

// Scale 1, the point (0, 0) at the top-left corner of the page or window.
void qvGfxMsEnv::FitToDevice() {
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  Fit(1.0, qvCoordPair(zero, zero), 5, 0);
}

void qvGfxMsEnv::WindowPaint() {
  if (AttachCount() == 0) {
    qvRect area;
    driver_->BeginPaint(area);
    driver_->Env(this);
    // A count of 1 marks the paint as running, so a paint message arriving inside
    // WindowPaint(area) takes the deferred path below.
    AttachCount(1);
    try {
      WindowPaint(area);
    } catch (...) {
      AttachCount(0);
      driver_->EndPaint();
      throw;
    }
    // Drawing must leave the count as it found it. The result is kept before the reset and thrown
    // only after EndPaint, so the paint is closed even then.
    const int changed = AttachCount() != 1;
    AttachCount(0);
    driver_->EndPaint();
    if (changed) QvExThrow(qvGfxMsg::kEnvPaintAttach);
    return;
  }
  // A paint message while drawing: the area is painted when the drawing ends.
  const HWND window = WindowHandle();
  RECT r{};
  if (::GetUpdateRect(window, &r, 1) && r.right > r.left && r.bottom > r.top) {
    // The area is handed over before ValidateRect, because Windows forgets it once validated and
    // sends no further paint message for it.
    InvalidateArea(driver_->UnitRect(r.left, r.top, r.right, r.bottom), 1);
    ::ValidateRect(window, &r);
  }
}

void qvGfxMsEnv::WindowUpdate() {
  const HWND window = WindowHandle();
  RECT r{};
  if (window != 0 && ::GetUpdateRect(window, &r, 0)) {
    ::UpdateWindow(window);
    return;
  }
  qvGfxEnv::WindowUpdate();
}

// For "Office Printer,winspool,LPT1:" the device keeps its blank, since only a comma ends it,
// giving "Office Printer", "winspool" and "LPT1:". The outputs are assigned only after all three
// tokens are found.
int qvGfxMsEnv::SplitPrinterEntry(const char* entry, qvString& driver, qvString& device, qvString& output) {
  // Runs of separators are skipped: the device name ends at a comma, the driver and the
  // port at a comma or a blank.
  std::string tokens[3];
  const char* p = entry;
  for (int i = 0; i < 3; ++i) {
    const char* stops = i == 0 ? "," : ", ";
    while (*p != '\0' && std::strchr(stops, *p) != nullptr) ++p;
    const char* start = p;
    while (*p != '\0' && std::strchr(stops, *p) == nullptr) ++p;
    if (p == start) return 0;
    tokens[i].assign(start, p);
  }
  device = tokens[0].c_str();
  driver = tokens[1].c_str();
  output = tokens[2].c_str();
  return 1;
}

int qvGfxMsEnv::GetDefaultPrinter(qvString& driver, qvString& device, qvString& output) {
  // Without a profile entry the default ",,," comes back, which holds no token, so the split
  // returns 0.
  char entry[80];
  ::GetProfileStringA("windows", "device", ",,,", entry, sizeof entry);
  return SplitPrinterEntry(entry, driver, device, output);
}

namespace {

// What the preview holds, released in every case.
struct PreviewParts {
  HWND window = 0;
  HDC screen = 0;
  HDC memory = 0;
  HBITMAP empty = 0;
  HBITMAP first = 0;
  HBITMAP preview = 0;
  HENHMETAFILE page = 0;
  HENHMETAFILE picture = 0;
  PreviewParts() = default;
  PreviewParts(const PreviewParts&) = delete;
  PreviewParts& operator=(const PreviewParts&) = delete;
  // The original bitmap goes back into the memory context first, because GDI does not delete a
  // bitmap that is still selected.
  ~PreviewParts() {
    if (page != 0) ::DeleteEnhMetaFile(page);
    if (picture != 0) ::DeleteEnhMetaFile(picture);
    if (memory != 0 && first != 0) ::SelectObject(memory, first);
    if (empty != 0) ::DeleteObject(empty);
    if (preview != 0) ::DeleteObject(preview);
    if (memory != 0) ::DeleteDC(memory);
    if (screen != 0) ::ReleaseDC(window, screen);
  }
};

}  // namespace

void qvGfxMsEnv::GetMetaFileData(unsigned char** bytes, unsigned* size, const qvRect& frame) {
  *bytes = nullptr;
  *size = 0;
  const long right = frame.Right().ValueAsUnit(qvUnitSpan::UnitInch);
  const long bottom = frame.Bottom().ValueAsUnit(qvUnitSpan::UnitInch);
  // A frame without width or height has no preview.
  if (right <= 0 || bottom <= 0) return;
  int width = 200, height = 200;
  // Only the ratio counts: a frame 8 by 11 inches gives 200 * 8 / 11 = 145 wide and 200 high.
  if (right < bottom) width = static_cast<int>(200 * right / bottom);
  else height = static_cast<int>(200 * bottom / right);
  // Integer division makes the short side 0 once the long side is over 200 times longer.
  if (width <= 0 || height <= 0) return;

  PreviewParts parts;
  parts.window = WindowHandle();
  parts.screen = ::GetDC(parts.window);
  if (parts.screen == 0) return;
  parts.memory = ::CreateCompatibleDC(parts.screen);
  if (parts.memory == 0) return;
  parts.empty = ::CreateCompatibleBitmap(parts.screen, 0, 0);
  if (parts.empty != 0) {
    parts.first = ::SelectObject(parts.memory, parts.empty);
    ::SelectObject(parts.memory, parts.first);
  }
  parts.preview = ::CreateCompatibleBitmap(parts.screen, width, height);
  if (parts.preview == 0) return;
  const HGDIOBJ replaced = ::SelectObject(parts.memory, parts.preview);
  if (replaced == 0) return;
  if (parts.first == 0) parts.first = replaced;
  ::SetMapMode(parts.memory, MM_TEXT);
  // The recording ends here: the environment records no more.
  const HDC recording = DeviceContext();
  if (recording == 0) return;
  // Closing invalidates the recording context, so it waits until the bitmap is ready; an earlier
  // return leaves the recording open.
  parts.page = ::CloseEnhMetaFile(recording);
  if (parts.page == 0) return;
  ::BitBlt(parts.memory, 0, 0, width, height, 0, 0, 0, WHITENESS);
  const RECT r{0, 0, width, height};
  if (!::PlayEnhMetaFile(parts.memory, parts.page, &r)) return;
  const HDC picture = ::CreateEnhMetaFileA(parts.screen, nullptr, nullptr, nullptr);
  if (picture == 0) return;
  const BOOL copied = ::BitBlt(picture, 0, 0, width, height, parts.memory, 0, 0, SRCCOPY);
  // Closed even when the copy failed, so that parts owns the handle and deletes it.
  parts.picture = ::CloseEnhMetaFile(picture);
  if (!copied || parts.picture == 0) return;
  const UINT n = ::GetEnhMetaFileBits(parts.picture, 0, nullptr);
  if (n == 0) return;
  auto* out = new unsigned char[n];
  const UINT got = ::GetEnhMetaFileBits(parts.picture, n, out);
  if (got == 0) {
    delete[] out;
    return;
  }
  *bytes = out;
  *size = got;
}
