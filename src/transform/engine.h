// The section engine: the run loop of one output file, which section is current for each
// line, item extraction from the current section's windows, and the section scripts.
#pragma once

#include "transform/context.h"
#include "transform/reader.h"

// -1 (the output must be split), 3 (end of input) or an error.
int TransRunLoop(TransContext& c);
// One page; end: the page is the last of the output file or of the input.
int TransSectionEngine(TransContext& c, const TransPage& page, bool end);
// Whether section s recognises line (1-based number i); 0 or 230 in error.
int TransRecognizeSection(TransContext& c, const TransSection& s, const std::string& line, int64_t i, bool& match);
// Extracts the section's items from line index (0-based) of the page.
int TransExtractWindows(TransContext& c, const TransPage& page, std::size_t index, TransSection& section);
// The "head" script once per output file, then the section's own script.
int TransRunSectionScript(TransContext& c, TransSection& section);
