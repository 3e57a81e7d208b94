// Form overlays as printer macros: the decision, per form page, whether its overlay is
// defined in the printer now, later (just in time, at the first page that uses it) or
// taken to be there already, and the commands that open, close and delete a macro
// definition in the output language. Overlays that outlive the job (letters P, M, F) are
// recorded in the macro and font status table, which one agent at a time reads, changes
// and writes back under the table's lock.
#pragma once

namespace drivers {

int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                     bool allowDeferral);
int BeginOverlayMacro(int macroNumber, int pageIndex, bool temporary);  // 0, -4, -5, -400
int EndOverlayMacro(int macroNumber, bool temporary);                   // 0 or -4
int DeleteOverlayMacro(int macroNumber);
// The delete of a resident soft font that is evicted; false when the language has none
// (its fonts are then never chosen for eviction).
bool CanDeleteSoftFont();
int DeleteSoftFont(int fontNumber);

}  // namespace drivers
