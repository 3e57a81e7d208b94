// What edit fields of the console's dialogs do while the user types: each is called from
// the dialog's control event when the field's text changed.
#pragma once

#include <string>

#include "port/kit/kit.h"

// Cuts a text longer than size - 1 characters to that length (the selection stays where
// it can) and beeps. Gives the resulting length.
int FieldCapLength(kit::Window dialog, int field, int size);
// Removes the first character (of at most 99 read) that is not a decimal digit, but for a
// '-' in front; the selection moves back by one and the console beeps. One character per
// change.
void FieldDigitsOnly(kit::Window dialog, int field);
// True when the text (at most 4 characters) is a number from 0 to 100; else beeps, shows
// warning 303, puts the focus on the field and gives false.
bool FieldPercentCheck(kit::Window dialog, int field);
// The e-mail agent's password field is a secret field of the kit: it shows '*' for each
// character and holds exactly what was typed, wherever the caret stood. This takes that
// text into the shared password buffer. The text is never logged.
void FieldPasswordMask(kit::Window dialog, int field);
const std::string& PasswordBuffer();
void PasswordBufferClear();
// Checks chosen and clears the other radio buttons of first..last.
void RadioCheck(kit::Window dialog, int chosen, int first, int last);
