// The steps of other modules that the data stream calls: the compiled form (form start,
// page sequencing, field look-up, document variables, the data recorder and ^file), the
// positional field sequences, page and subform commands, print positions and tab stops,
// graphics, in-line late execution, fax commands, dates, and the form's field records.
//
// They are reached through one table so that each module plugs its step in where it
// lives, and so that tests can stand in for the form without a compiled form file. The
// table starts with the steps that exist in this build; a step whose module is not built
// yet reports so (message -650) and fails with -99, and a query about the form's fields
// answers that no field is current.
#pragma once

#include <string>

#include "printagent/drivers/driver_services.h"

// What the data stream needs to know about the current field of the current page.
struct CurrentFieldInfo {
  bool exists = false;
  std::string name;
  bool barcodeFont = false;
  int barcodeType = 0;
  int kind = 0;             // the field's content kind
  int charLimit = 0;        // characters per line; 0 none
  unsigned char* eventState = nullptr;  // 0 not entered, 1 entered, 2 overflowed, 9 left
  int x = 0;
  int y = 0;
};

struct FormStepTable {
  // Form start and page flow.
  int (*StartForm)(const char* name, const char* pageName, int subform);
  int (*EnsureFormStarted)(const char* pageName, int report);
  int (*NextFormPage)();
  bool (*FormIsOpen)();
  int (*FormPageCount)();
  int (*SelectField)(const char* name);
  int (*OverflowToNextPage)();
  bool (*FieldLineFits)();  // OverflowToNextPage would change nothing and give 0
  int (*UpdateFieldYOffset)(int dots);
  int (*EnsureFormFileOpen)(bool& opened);
  int (*RunFormPreamble)();
  void (*CloseFormForDocVars)();
  int (*GetDocVar)(const char* name, std::string& value);
  int (*PageBindingMark)(int page);  // 1-based page
  CurrentFieldInfo (*CurrentField)();
  // CurrentField with the name left empty: what the data stream asks for every record.
  CurrentFieldInfo (*CurrentFieldUnnamed)();
  int (*SelectFieldNumber)(int n);   // ^fd: field n of the current page
  // Data recorder and ^file.
  int (*RecordDataLine)(const char* text, const char* end);
  int (*FileCommand)(const char* text);
  // Positional field sequences.
  int (*FieldSeqCommand)(int code, const char* argument);
  // Page and subform commands, page start.
  int (*ParsePageOptions)(const char* kind, const char* argument);
  int (*DoPageCommand)(int code, const char* argument, int flag);
  int (*PlaceSubform)(int code, const char* argument);
  int (*EmitPageStart)(int macro, int a, int b, int page);
  // Print position and tab stops.
  int (*SetPositionFromField)();
  int (*MoveToCurrentPosition)();
  int (*PositionCommand)(const char* argument);
  int (*HatTabStop)(const char* argument);
  int (*GetCurrentPositionDots)(long& x, long& y);
  int (*GetPrintableArea)(long& left, long& top, long& right, long& bottom);
  // Graphics: parse the graphic reference, select colour 0, print it; 0 when printed.
  int (*PrintGraph)(const char* argument);
  // In-line text: late execution of a data value, the in-line state reset.
  int (*LateExecDataValue)(const std::string& value, std::string& rest);
  int (*ResetITCFormatting)();
  // The in-line state for a new field: format level 0 with the field's font and colour.
  int (*ResetFieldITCState)();
  // Restores the in-line font names saved at the previous form change (form start).
  int (*PopITCFonts)();
  // Fax commands.
  int (*AddFaxCommand)(const char* argument);
  // Dates and times in numbered layouts.
  int (*FormatDateByNumber)(int layout, std::string& out);
  int (*FormatTimeByNumber)(int layout, std::string& out);
};

// The table in use.
extern FormStepTable g_formSteps;
inline FormStepTable& FormSteps() { return g_formSteps; }
// The table as this build starts it.
FormStepTable DefaultFormSteps();

// Puts a table in place for the lifetime of the guard (tests).
class ScopedFormSteps {
 public:
  explicit ScopedFormSteps(const FormStepTable& steps) : saved_(FormSteps()) { FormSteps() = steps; }
  ~ScopedFormSteps() { FormSteps() = saved_; }
  ScopedFormSteps(const ScopedFormSteps&) = delete;
  ScopedFormSteps& operator=(const ScopedFormSteps&) = delete;

 private:
  FormStepTable saved_;
};
