// Barcode field rendering: a form field whose font carries a barcode description. The
// field output hands its value to OutputBarcodeField, which lays out the human-readable
// line for the symbology, picks the bar heights around the text gap and has the symbol
// built (barcode_symbol.h), or passes the field to the printer's own barcode command when
// the description asks for that (text mode 100 and above). Every generated bar reaches
// the output language through DrawBar.
//
// Barcode description (the 12 words a barcode font points to):
//   0 bar height H in dots      1 type number           2 human-readable text mode M
//   3 check mode                4-7 bar widths          8-11 space widths
// Text modes: 0 none; 1 and 2 text under the bars, the bars over the text shortened (2:
// the others stop 3/8 of a line above the baseline); 3 under, all bars H; 4 above; 11 to
// 14 as 1 to 4 with the first digit of UPC-A and EAN-13 beside the bars; 100 and above:
// printer-resident, with mode M - 100.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "printagent/merge/form_records.h"
#include "printagent/render/barcode_symbol.h"

using BarcodeSpec = std::array<int32_t, 12>;

// Draws the barcode field: value (the formatted field text), the field, and the caller's
// offsets in dots added to the field's position. The description comes from the field's
// font (FormField::font); a field whose font has none draws nothing. → 0, or the
// negative result of a symbol that could not be built or printed (reported there).
int OutputBarcodeField(std::string_view value, const FormField& field, double xOffset, double yOffset);

// The drawing of OutputBarcodeField with the description's words spelled out. textFont is
// the font of the human-readable line; pageWord the current form page's orientation word.
int DrawBarcodeField(std::string_view value, int x, int y, int textFont, double xOffset, double yOffset, int pageWord,
                     int type, int height, int mode, BarWidths bars, BarWidths spaces, int checkMode);

// One human-readable piece at x with its baseline at y, as a one-line text field.
void DrawBarcodeText(std::string_view text, int font, int x, int baseline);

// One bar from top to bottom at x, width in the agent's dots, turned with the field.
void DrawBar(int x, int topY, int bottomY, int width);

// The value without the ExtendedBarCode escapes (Code 128 types with the setting on).
std::string UnescapeBarcodeData(int type, std::string_view text);

// The field whose barcode is being drawn: its x and y are the bar origin, its rotation
// the barcode's.
const FormField& CurrentBarcodePlacement();
void SetCurrentBarcodePlacement(const FormField& field);
