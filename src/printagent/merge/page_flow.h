// Page sequencing and field navigation: the current form page and, on it, the current
// field into which data lines go. Fields are chosen by name (^field) or number (^fd); a
// full field hands over to the next field of the page and, when the page has none, to
// the next page (overflow). Ending and beginning physical pages is the drivers' EndPage
// and BeginPage (which makes a page current with no current field).
//
// The current field's line state lives in the job state: fieldPosition[0] is the line
// position (-1 right after the field is chosen), fieldlines the lines written and not
// yet counted, fieldPosition[2] the y offset in dots.
//
// Overflow guard: a search that moves from page to page keeps the pages it reached; when
// it comes round to one of them it stops with message -22 instead of printing pages
// without end.
#pragma once

#include <string>

#include "printagent/merge/datastream_steps.h"

// Results of SelectFieldOnPage besides 0 and errors.
inline constexpr int kFieldUsedEventFired = 7;
inline constexpr int kFieldNotAvailEventFired = 5;
inline constexpr int kFieldIsGlobalCapture = 13;
inline constexpr int kFieldMultiPageEnd = 3;

// What the data of the chosen ^field do instead of filling a form field.
struct FieldDataTarget {
  bool capture = false;     // into the GLOBAL variable of the field's name
  int capturedLength = 0;
  bool discard = false;     // dropped
  std::string name;         // the name given to ^field
};
FieldDataTarget& FieldData();
// A data record of the chosen ^field when its data do not fill a form field: captured
// into the GLOBAL variable (lines joined by line feeds) or dropped. 1 when the record was
// taken so, 0 when it goes to the current field, -4 when the variable cannot be set.
int TakeFieldData(const std::string& record);

// The page that follows the current one: current + 1, page 0 after the last, the repeat
// page again.
int NextPageIndex();
// Makes the next page current (EndPage of the drivers with NextPageIndex).
int NextFormPage();
// Makes page n (0-based) current; with every page to be printed (bPrintAllPages) the
// pages between are printed on the way. 0, -107 (reported with n + 1), -22 or the
// drivers' error.
int GotoFormPage(int n);
// ^field. 0, -4, -108 or a result of SelectFieldOnPage.
int SelectField(const char* name);
// Finds and selects a field of the current page: 0 selected, 7 "!FldUsed" fired, 5
// "!FldNotAvail" fired, 13 a GLOBAL variable to capture into, 3 the multi-part page has
// no further field, -22, -4, -108 (reported).
int SelectFieldOnPage(const char* name);
// ^fd: field n (0-based) of the current page becomes current. 0 or -108 (reported).
int SelectFieldNumber(int n);
// Counts the pending lines of the current field and moves to the next field when it is
// full (-165 or -166 reported). 0, or -99 when the page has no further field.
int NextFieldLine();
// Current field + 1, passing over fields named like an existing GLOBAL variable; true
// when a field remains on the page (it is then current).
bool NextAutoField();
// NextFieldLine, and when the page is full the next pages in turn. 0, 3, 7, -22 or the
// error of a page change.
int OverflowToNextPage();
// Whether OverflowToNextPage would now only confirm the current field's line: a used
// field with no lines pending and room at its line position (or an in-line graphic).
bool FieldLineFits();
// Resets the in-line state for a new field (continued 0, ITCNewFieldReset on) and
// computes the y offset in dots from the active yoffset. 0.
int UpdateFieldYOffset(int continued);
int FieldYOffsetDots();
// The in-line format level back to 0 with the field's font and colour.
int ResetFieldITCState();
void PushReformat(int mode);
void PopReformat();
// The current field of the current page, for the data stream and the events.
CurrentFieldInfo CurrentFieldOfPage();
// The same without the name (left empty).
CurrentFieldInfo CurrentFieldOfPageUnnamed();
// The binding mark of 1-based page (0 when there is no such page).
int PageBindingMark(int page);
// Frees every page's fields, the field details and, unless keepNames, the string pool;
// pages stay.
void FreePageFieldData(bool keepNames = false);
