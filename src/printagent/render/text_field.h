// Text field rendering: a field value laid out into lines (line_break.h), the lines that
// do not fit the field's depth dropped with the overflow position recorded, the rest
// placed in the field box by alignment and rotation, justified, and sent to the output
// language with their font, colour and decorations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printagent/drivers/driver_services.h"
#include "printagent/render/line_break.h"

// Kind word bits of a text field.
inline constexpr int kKindCentre = 1;
inline constexpr int kKindRight = 2;
inline constexpr int kKindMiddle = 4;
inline constexpr int kKindBottom = 8;
inline constexpr int kKindJustify = 16;
inline constexpr int kKindJustifyAll = 48;

// Where the text not drawn starts.
struct OverflowPosition {
  int offset = 0;
  int charIndex = 0;
  bool handled = false;  // the field was fully handled by an event action
  // The text not drawn, as the field output walked it (its in-line commands carried out,
  // the state at its first character restored): the lines that did not fit and, behind a
  // layout command that cut the field text, that command and what follows it.
  std::string rest;
};

struct TextFieldRequest {
  LayoutRequest layout;  // resolution, wrap, box, margins, font, kind, runs
  int rotation = 0;      // degrees
  int x = 0;             // the box's origin with the caller's offsets
  int y = 0;
  // The name for the messages; none: the string pool's name fieldNameId (0: none), looked
  // up only when a message names the field.
  const char* fieldName = "";
  int fieldNameId = 0;
  int reformat = 0;      // 0 O ... 4 Y, 5 T
  int charsPerLine = 0;
  // The text goes on below lines of the field printed before it: when not even its first
  // line fits the box, none is drawn (else the first line always is).
  bool mayDrawNone = false;
};

struct FormField;

// A text field's value drawn into the field: its in-line commands run (those that end the
// field text are queued as deferred commands with the rest of the text), the lines laid
// out in the field box with the field's alignment, rotation and the in-line attribute
// runs, and sent to the output language. xOffset and yOffset are the page offsets in
// dots. The number of lines drawn, or 0 (nothing drawn, a layout failure, or a value
// handled by an event action). The value's holder keeps the whole text.
int OutputTextField(TextHolder& value, const FormField& field, int xOffset, int yOffset);

// OutputTextField in two steps, for a caller that wraps what is drawn (the XML field
// elements): the plan runs the value's in-line commands and the events that may take
// the value over; none when nothing is to be drawn (the value was queued as deferred
// commands or taken by an event action, or the walk failed). The plan reads the text
// it draws from the value's holder, which stays as the plan left it until it is drawn.
struct TextFieldPlan {
  // Provided, so that a plan made in place (std::optional's in_place, which value-
  // initialises) gets only its members' initialisers, not its every byte cleared first.
  TextFieldPlan() {}

  bool wrap = false;
  int kind = 0;  // the field's kind word as the reformat mode leaves it
  // The walked text in front of the first deferred command: the first drawnLength bytes
  // of the holder's text, or of changed when drawing changes it (tabs drawn as blanks).
  const std::string* holder = nullptr;
  std::string changed;
  bool useChanged = false;
  std::size_t drawnLength = 0;
  std::string rest;  // that command and what follows it

  std::string_view Drawn() const {
    const std::string_view text = useChanged ? std::string_view(changed)
                                  : holder != nullptr ? std::string_view(*holder) : std::string_view();
    return text.substr(0, drawnLength);
  }
};
std::optional<TextFieldPlan> PlanTextField(TextHolder& value, const FormField& field);
int DrawPlannedTextField(const TextFieldPlan& plan, const FormField& field, int xOffset, int yOffset);
// A pending field's flush prints its text in pieces (the text around the control commands
// that run between them): while on, in the reformat modes other than O, each piece printed
// into one field goes below the lines of the pieces before it, inside the field's depth:
// the lines of a piece that do not fit are left out (and carried on in mode Y) as those of
// a field's whole text are, and once that happened a later piece puts none into the
// field. On and off both start at the field's top, as does a page begun anew;
// StartTextFieldPieces does so for the rest carried onto a new page.
void TextFieldPieces(bool on);
void StartTextFieldPieces();
// Whether the current field of the current page has pieces printed in it by the flush
// under way, which the next piece then goes below (or is left out of the full field).
bool TextFieldPiecesGoOn();
// Whether the caller carries the text that does not fit over (mode Y): the page flow then
// names the full field once, as it moves on, and the drawing names none.
void TextFieldRestCarriedOver(bool carried);
// Where the text of the last OutputTextField not drawn starts (the job's overflow
// position), and that text.
const OverflowPosition& TextFieldOverflow();
// Forgets the last overflow position: a field output that draws no text leaves none.
void ClearTextFieldOverflow();

// The number of lines drawn, or 0 when memory runs out. overflow receives where the text
// not drawn starts (the text's end when all of it was drawn).
int DrawTextField(std::string_view text, const TextFieldRequest& request, OverflowPosition& overflow);

// Distance from the top of a line to its baseline.
int BaselineOffset(int font, int advance, int advanceMode);
// a x b / 1,000,000 rounded half away from zero, as std::lround of the quotient in
// doubles gives it (and through it for factors too large to be exact).
int RoundedMillionths(int64_t a, int b);
// Where the first line begins across the lines, and where a line of width lineWidth
// begins along it.
int TextStartY(int y0, int boxWidth, int boxHeight, int textHeight, int firstWidth, int kind, int rotation,
               int marginX, int marginY);
int LineStartX(int x0, int boxWidth, int lineWidth, int kind, int rotation, int marginX, int marginY);

void SelectTextFont(int font);
void ResetCurrentFont();
void ResetCurrentColour();
// Clamps negative coordinates to 0 and hands the bytes (in the field's symbol set) to the
// output language.
int SendTextLine(const char* text, std::size_t length, int x, int y, int rotation, int colour);
// A run at x, baseline y: trailing blanks and tabs are not sent; decoration word D is
// drawn only at rotation 0.
int DrawTextRun(int x, int y, std::string_view text, int width, int decoration, int rotation, int colour);
