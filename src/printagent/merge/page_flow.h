// Page sequencing: moving from form page to form page, and the release of the per-page
// field data at form end.
#pragma once

// The page that follows the current one: current + 1, page 0 after the last, the repeat
// page again.
int NextPageIndex();
// Makes the next page current: the page end of the drivers with NextPageIndex. The page
// end is not part of this build: reports that (-650) and gives -99.
int NextFormPage();
// Frees every page's fields, the field details and the string pool; pages stay.
void FreePageFieldData();
