// Opening the compiled form only for its document variables, before the data stream starts.
#pragma once

// When every page is to be printed the form must open (an error is reported with the
// resolved path and returned); else, when the preamble runs at start, a form that opens is
// light-loaded and one that does not is passed over. opened says whether a stream is open.
int EnsureFormFileOpen(bool& opened);
