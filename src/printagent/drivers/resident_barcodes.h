// Printer-resident barcodes: for the label languages and PRESCRIBE the printer draws the
// symbol; the agent only measures it (BuildBarcodeSymbol with the negated type) to place
// the printer's own barcode command. resident_barcodes.cpp holds the dispatcher and the
// PRESCRIBE, ZPL II and Monarch MPCL writers, label_barcodes.cpp those of Datamax DPL,
// Intermec IPL and TEC TPCL.
//
// Field values are data, never commands: each writer either escapes the bytes that would
// end its command (ZPL ^FH hex escapes, IPL 0x1A, TEC ">") or refuses the value with
// message -400 naming the field and gives -99, so that no label goes out without its
// barcode. Results: 0 (1 for PRESCRIBE) when written or when the language has no command
// for the type, -99 for a refused field, -4 when memory ran out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace drivers {

// The dispatcher's arguments, in their order.
struct ResidentBarcode {
  std::string_view text;  // the value in the output symbol set
  int x = 0, y = 0;       // the origin in dots
  int font = 0;           // the form font of the human-readable line
  int orientation = 0;    // the form page's orientation word (1: landscape)
  int type = 0;           // BarcodeTypeNumber
  int height = 0;         // bar height in dots
  int textMode = 0;       // 3: text below the bars, 4: above, else none
  std::array<int32_t, 4> bars{};
  std::array<int32_t, 4> spaces{};
  int checkMode = 0;
  int rotation = 0;  // the current field's rotation
};

int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type, int height,
                          int textMode, const int32_t* barWidths, const int32_t* spaceWidths, int checkMode);

int PrescribeBarcode(ResidentBarcode b);
int ZPLBarcode(ResidentBarcode b);
int MPCLBarcode(ResidentBarcode b);
int DPLBarcode(ResidentBarcode b);
int IPLBarcode(ResidentBarcode b);
int TECBarcode(ResidentBarcode b);

// --- Data conversions (the ExtendedBarCode escapes of Code 128; subset 13 A, 14 B, 15 C)
std::string ZPLCode128Data(std::string_view text, int subset);
std::string DPLCode128Escapes(std::string_view text, int subset);
std::string DPLCode128Data(std::string_view text, int type, char subsetLetter);
std::string IPLCode128Data(std::string_view text);
std::string TECCode128Data(std::string_view text, int subset);
// Bytes below 32 as ">" and the byte plus 64, ">" as ">0"; other data unchanged.
std::string TECEscapeData(std::string_view data);
// ZPL ^FD data under ^FH: "^", "~" and control bytes as hex escapes; the indicator itself
// stays, so data already holding escapes keeps them.
std::string ZPLBarcodeEscape(std::string_view data, char indicator);

// --- Helpers --------------------------------------------------------------------------
// printf into a command text; the label writers format integers and characters only
// (fractions go through AppendFixed, which never takes a decimal comma).
std::string LabelFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The symbol's width in device dots, measured on the copies of the width arrays (the
// PDF417 measurement leaves its results in them).
int MeasureResidentSymbol(const ResidentBarcode& b, std::array<int32_t, 4>& bars, std::array<int32_t, 4>& spaces,
                          int checkMode);
// (x, y) becomes (pageLength - y, x).
void RotateLabelPoint(int& x, int& y, int pageLength);
// text with "0" characters in front up to n characters (unchanged when not shorter).
std::string PadLeftZeros(std::string_view text, std::size_t n);
// text cut to n characters, or padded with zeros in front up to n.
std::string FitToLength(std::string_view text, std::size_t n);
// The DPL ratio character of a width: "0".."9", "A".."O" (above 24 as 24, negative "0").
char DPLWidthChar(int width);
// The TEC framing by the document variable TEC_Cmd_Format: 0 braces "{" ... "|}",
// any other value ESC ... LF NUL. report: a variable that is not set is reported.
int TECFrameFormat(bool report);
// The TEC bar number of the current page from TEC_BAR_<page>: 0, or -4.
int TECReadBarNumber();

// Message -431 naming the current field with why; -431, which fails the job.
int RefuseBarcodeValue(const char* why);
// The first byte of the value that the set forbids, or -1.
int ForbiddenByte(std::string_view text, std::string_view forbidden, bool controls);

// The process-wide counters (the MPCL field number, the TEC bar number and its page)
// back to their start values; for a new process and for tests.
void ResetResidentBarcodeCounters();
void ResetTECBarNumber();

}  // namespace drivers
