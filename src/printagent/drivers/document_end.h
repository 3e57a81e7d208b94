// End of form and end of document: EndDocument ends the last page in the output
// language, runs the job epilogue unless macros are kept, names the stored form macros
// for PJL printers and closes the form. FinishPDFOutput ends PDF output at job end: the
// PDF writer's second pass over the preparation file (not for an abandoned output),
// then the temporary files go.
#pragma once

namespace drivers {

int EndDocument();  // 0 or a negative result; nothing without an open form
int FreeFontWidthTables();  // 1
void WritePJLDefaultResources();
int FinishPDFOutput();  // 0, or -99 when the second pass failed (-265 reported)

}  // namespace drivers
