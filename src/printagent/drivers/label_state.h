// The label printers' state between calls and the small helpers that label_fields.cpp,
// ipl_formats.cpp and tec_fields.cpp share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printagent/merge/form_records.h"

namespace label {

struct LabelState {
  int32_t zplFieldOpen = 0;     // a ZPL stored-format field is open (^FN written, no ^FS)
  int32_t eplLinesWritten = 0;  // line breaks sent for the current EPL variable
  int32_t dplLastB = 0;         // the last DPL font height of the job
  int32_t outputPage = -1;      // the form page the physical page began with; -1 current
  // IPL counters.
  int32_t iplFormat = 19;
  int32_t iplField = 0;
  int32_t iplLetter = 25;
  int32_t iplGraphic = 99;
  // TEC field numbers and the page they were loaded for.
  int32_t tecPC = 0;
  int32_t tecPV = 0;
  int32_t tecPage = -1;
};

LabelState& State();

const FormPage* PageAt(int index);
const FormPage* OutputPage();  // the output page's form page
bool CurrentPageLandscape();
const FormField* CurrentField();
// The form's cursor template is a ZPL field origin ("^FO").
bool CursorTemplateIsFieldOrigin();
const FieldDetail* CurrentFieldDetail();
std::string CurrentFieldName();
const std::string& FontSelection(int font);
// (rotation / 90 + k) mod 4, never negative.
int QuarterIndex(int rotation, int k);
std::string Int(int64_t v);
std::string Pad(int64_t v, int width);  // "%0<width>d"
int Write(const std::string& text);
// Up to max comma-separated decimal numbers (0 where an item is no number); present,
// when given, tells which items were numbers.
std::vector<int64_t> ReadNumbers(const std::string& text, std::size_t max, std::vector<bool>* present);
// Control bytes replaced by blanks.
std::string BlankControls(std::string_view text);
// ZPL field data under ^FH: "^", "~", the indicator and control bytes as hex escapes.
std::string ZPLEscape(std::string_view text);

}  // namespace label
