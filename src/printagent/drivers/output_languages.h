// Output language codes and device flag bits.
//
// One process-wide number, the job state's OutputLanguage, selects the language every
// driver writes; the compiled form loader is its only writer (1 and 2 are stored as 0, 3
// and 4 as 2, 10 as 1, 11 as 4, 12 as 5; every other number is kept). Beside it the
// device flags (a 32-bit word of the form's device description) switch variants within
// a language, and xdpi/ydpi give the device resolution (300 when the form gives 0).
//
//   code  language                                   code  language
//      0  PCL 5 with PJL job control                   15  EPL with stored forms
//      1  PostScript                                   16  Epson ESC/Page
//      2  CSI page language (ISO 6429)                 20  Windows printer, form fonts
//      4  ESC [ letter language, 16-bit lengths        21  XML field output
//      5  escape-positioned character printer          88  accepted, no driver output
//      6  Windows printer, Windows fonts               90  ZPL II
//      9  Kyocera PRESCRIBE                            91  Datamax DPL
//     13  PCL XL                                       92  Monarch MPCL
//     14  ZPL with stored formats                      93  Intermec IPL
//                                                      94  TEC TPCL
//                                                      98  PDF (preparation file, second pass)
//                                                      99  Xerox Metacode with DJDE records
//
// Any other value has no branch of its own anywhere: every primitive takes its default
// path (the form's own command texts where it has them, else nothing).
#pragma once

#include <cstdint>

inline constexpr int kLangPCL = 0;
inline constexpr int kLangPostScript = 1;
inline constexpr int kLangCSI = 2;
inline constexpr int kLangBracket = 4;
inline constexpr int kLangCharPrinter = 5;
inline constexpr int kLangWindows = 6;
inline constexpr int kLangPrescribe = 9;
inline constexpr int kLangPCLXL = 13;
inline constexpr int kLangZPLStored = 14;
inline constexpr int kLangEPLStored = 15;
inline constexpr int kLangESCPage = 16;
inline constexpr int kLangWindowsFormFonts = 20;
inline constexpr int kLangXML = 21;
inline constexpr int kLangNone = 88;
inline constexpr int kLangZPL = 90;
inline constexpr int kLangDPL = 91;
inline constexpr int kLangMPCL = 92;
inline constexpr int kLangIPL = 93;
inline constexpr int kLangTEC = 94;
inline constexpr int kLangPDF = 98;
inline constexpr int kLangMetacode = 99;

inline bool IsWindowsLanguage(int lang) { return lang == kLangWindows || lang == kLangWindowsFormFonts; }

// Device flag bits, by what the drivers of this directory test them for.
inline constexpr uint32_t kFlagRotatesRaster = 0x01;     // PCL printer turns raster itself on a landscape page
inline constexpr uint32_t kFlagFaxMode = 0x10;           // unique files get "fx"
inline constexpr uint32_t kFlagThinPSRules = 0x20;       // PostScript rules 4 dots thinner
inline constexpr uint32_t kFlagPSStructuredOverlay = 0x40;
inline constexpr uint32_t kFlagColour = 0x80;
inline constexpr uint32_t kFlag100 = 0x100;   // PCL alphanumeric macro ids; char printer variants
inline constexpr uint32_t kFlag200 = 0x200;   // PCL LFORMAT prologue; char printer cells
inline constexpr uint32_t kFlag400 = 0x400;   // PostScript DSC per page; char printer codes
inline constexpr uint32_t kFlag800 = 0x800;
inline constexpr uint32_t kFlag1000 = 0x1000;  // PCL MICR; char printer caret moves
inline constexpr uint32_t kFlag2000 = 0x2000;  // PCL flash storage through PJL
inline constexpr uint32_t kFlag4000 = 0x4000;  // PostScript permanent storage (startjob)
inline constexpr uint32_t kFlag8000 = 0x8000;  // PCL extended macro commands (MACRODC0, MACROLDC)
