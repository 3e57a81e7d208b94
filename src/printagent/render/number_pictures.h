// Number pictures: reading a numeric value that may carry currency decorations, the
// number mask formatter ("ZZZ9.99", "$$$9.99CR", "(999.99)"), the currency picture
// ("@" and its flags), fixed decimals, the small text edits they are made of, and the
// trailing blank of "sap" pictures.
//
// The currency settings passed here are prepared ones (PrepareCurrencySettings): texts
// in the output symbol set, the parenthesis pair split. Numbers are always written with
// '.' as the run-time decimal point, whatever the locale, and then given the Dot text.
// Nothing here reports a message; the callers decide.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "printagent/merge/options.h"

// Values of a number picture longer than this are cut before they are read.
inline constexpr std::size_t kMaxPictureNumber = 299;

struct NumberMask {
  int decimals = -1;        // characters after the first '.', -1 without a '.'
  int integerPositions = 0;  // characters before the '.', commas not counted
  int symbolPosition = -1;   // the rightmost '$', counted from the right end from 0
  int fillLimit = -1;        // the rightmost '$' or 'Z', else the integer positions
  bool leadingMinus = false;
  bool trailingMinus = false;
  bool parentheses = false;
  bool credit = false;
  bool debit = false;
  bool blankWhenZero = false;
  std::array<int, 11> groups{};  // at most ten group sizes, ended by -1
};

// Cleans the text in place and accepts it when it is digits with one '.' anywhere and
// one '-' in front; number is then its value. False when it is not a number.
bool ParsePictureNumber(std::string& text, double& number, const CurrencySettings& currency);
// Removes currency symbol, parentheses, CR/DB markers, signs and separators in place.
// False only when the input thousands separator equals the input decimal point.
bool CleanCurrencyInput(std::string& text, const CurrencySettings& currency);

// L is the picture's length for numeric field pictures (asterisks on overflow), else -1.
void FormatNumberMask(double number, std::string& out, std::string_view mask, const CurrencySettings& currency,
                      int length);
// flags: the characters after the '@' (the first of them is not read).
void FormatCurrencyPicture(double number, std::string& out, std::string_view flags,
                           const CurrencySettings& currency, int length);
// The number with a fixed count of decimals (at most L - 1 for L of 1 to 29, else 29),
// leading zeros dropped but before the point. 0.
int FormatFixedDecimals(double number, int length, int decimals, std::string& out);
void ParseNumberMask(std::string_view mask, NumberMask& attributes);

void ReplaceDecimalPoint(std::string& text, const CurrencySettings& currency);
void InsertThousandsSeparators(std::string& text, const CurrencySettings& currency);
void PlaceCurrencySymbol(std::string& text, const CurrencySettings& currency);
// Direction 0 moves a trailing '-' to the front; 1 a leading '-' to the end.
void MoveMinusSign(std::string& text, int direction);

// One blank after a nonempty text that ends in neither '-' nor ')', when L is -1 or the
// text is shorter than L.
void FormatSapPicture(std::string& text, int length);
