// Page sequencing: moving from form page to form page.
#pragma once

// Makes the next page current (page 0 after the last; the repeat page again); gives the
// page end's result, 6 when the next page was not begun. The page sequencer is not part
// of this build: reports that (-650) and gives -99.
int NextFormPage();
