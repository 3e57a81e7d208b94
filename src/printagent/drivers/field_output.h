// Field output: the one door through which the merge engine prints the value of the
// current field (field formats held in Group variables, variable substitution, the
// field's picture, then text, barcode or graphic output by language, with the XML
// field elements of output language 21 and the stored-field data of the ZPL and EPL
// stored modes), and the pending field that collects a field's data lines until the
// field is complete, with the deferred in-line commands met on the way.
//
// The real driver implementation forwards the DriverServices operations of the same
// names to these functions. Results are 0 or a negative message number unless a
// declaration says otherwise.
#pragma once

#include <cstddef>
#include <string>

#include "printagent/drivers/driver_services.h"

namespace fields {

// Prints value into the current field of the current form page. The holder's text is
// replaced by the formatted text only when the Group variable DropFormatResult is "Yes";
// bufferSize, when given, then follows the new text.
int OutputField(TextHolder& value, std::size_t* bufferSize);

// OutputField with record as the value, unless the current field's name is a GLOBAL
// variable (those are printed at page end): then nothing is printed and the result is 0.
// → the number of lines used (0 or more) or a negative status.
int OutputCurrentField(const char* record, std::size_t size);
// The same with the value in a holder that the field format may replace.
int OutputCurrentFieldHolder(TextHolder& value, std::size_t* bufferSize);
// The same; substituted says the value's references were replaced already, so that its
// text is not scanned for them again (a field format put in its place still is).
int OutputCurrentFieldValue(TextHolder& value, std::size_t* bufferSize, bool substituted);

// Replaces value by the text of the Group variable "<field>!Format" when there is one
// (the unformatted value goes into the GLOBAL variable "_$_" first). → 1 when the field
// has no format, 0 when the format was applied.
int ApplyFieldFormat(std::string& value);

// 1 plus the number of fields before the current one on its form page whose names are
// equal to its name without regard to case.
int FieldOccurrence(int pageIndex, int fieldIndex);

// --- Pending field and deferred in-line commands ------------------------------------

// Adds a data value (one line, or several separated by CR LF or LF) to the pending
// field without printing it. → 0, -4 or a substitution error.
int AddFieldDataLines(const char* text);

// Runs the deferred commands, prints and frees the pending value, then runs the deferred
// commands again until the buffer is used up or one fails. → the number of lines output
// (0 or more) or the first negative status.
int FlushPendingField();

// Runs the in-line commands at the front of the deferred-command buffer until it is used
// up. → 0, -22 (endless overflow) or the status of a failed command.
int RunDeferredCommands();

// Prints text into the current field, page after page in the overflow modes. flag is
// reserved by the callers (0).
int OutputFieldData(TextHolder& text, int flag);
int FillPendingField(TextHolder& text, std::size_t* bufferSize);

// Forgets the DropFormatResult setting read at the first field output, and the pending
// field (a new process, and tests).
void ResetFieldOutputState();
void ResetPendingField();
// The pending field's value so far (none before its first data line).
const TextHolder& PendingFieldValue();

}  // namespace fields
