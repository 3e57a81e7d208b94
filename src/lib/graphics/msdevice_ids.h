// The type ids and messages of the Windows display, printer and metafile drivers and of
// the Windows graphic environment.
#pragma once

#include <cstdint>

namespace qvGfxType {
inline constexpr uint16_t kMsEnv = 17509;
inline constexpr uint16_t kMsDisplayDriver = 17511;
inline constexpr uint16_t kMsPrinterDriver = 17512;
}  // namespace qvGfxType

namespace qvGfxMsg {
inline constexpr uint16_t kEnvPaintAttach = 17529;      // the attach count changed during a paint
inline constexpr uint16_t kNoWindowDc = 17588;          // the window gave no device context
inline constexpr uint16_t kDisplayNotAttached = 17590;  // detach without a context
inline constexpr uint16_t kBeginPaintFailed = 17591;    // BeginPaint failed
inline constexpr uint16_t kDisplayAttached = 17593;     // attach while attached
inline constexpr uint16_t kDisplayNoWindow = 17594;     // a display driver without a window
inline constexpr uint16_t kDisplayInfoDc = 17595;       // the display's information context failed
inline constexpr uint16_t kDisplayInfoDelete = 17596;   // deleting it failed
inline constexpr uint16_t kCreateCaretFailed = 17597;
inline constexpr uint16_t kSetCaretPosFailed = 17599;
inline constexpr uint16_t kPrinterDcFailed = 17808;     // CreateDCA failed
inline constexpr uint16_t kPrinterDeleteFailed = 17809; // DeleteDC of a printer context failed
inline constexpr uint16_t kPrinterNotAttached = 17810;
inline constexpr uint16_t kPrinterAttached = 17811;
inline constexpr uint16_t kPrinterIcFailed = 17812;     // CreateICA failed
inline constexpr uint16_t kPrintOutOfMemory = 17814;
inline constexpr uint16_t kPrintOutOfDisk = 17815;
inline constexpr uint16_t kPrintUserAbort = 17816;
inline constexpr uint16_t kPrintAppAbort = 17817;
inline constexpr uint16_t kPrintError = 17818;
}  // namespace qvGfxMsg
