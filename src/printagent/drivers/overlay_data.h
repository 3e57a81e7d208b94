// A form page's overlay from the compiled form stream to the printer: converted, with its
// page set-up commands cut out (they may not sit inside a printer macro and are sent per
// page instead), wrapped in strings for a PostScript disk file, framed in PCL XL
// ReadStream blocks, and, for label printers' stored formats, with the resources they
// download recorded for the job end. Pieces of at most 992 bytes: an overlay is never
// held whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drivers {

// The page set-up strings the extraction keeps for a page (empty: none).
struct PageSetupStrings {
  std::string allSetup;     // PCL: every cut command; PostScript: the page transform; ZPL: ^FX
  std::string tray;         // H list; PostScript: the cut set-up statements or the tray command
  std::string pageSize;     // A list
  std::string pageLength;   // P list
  std::string motion;       // C list
  std::string topMargin;    // E list
  std::string orientation;  // O list
  std::string prologue;     // PostScript: from "userdict" up to the transform
};

// The page's strings (an empty set for a page never extracted). They belong to the
// loaded form: a new form starts them over.
const PageSetupStrings& PageSetupOf(int page);
// The set-up kept for the whole job while KeepMacros is on.
const std::string& JobSetupString();
void FreePageSetupStrings();
// The tray format of a structured PostScript overlay header (type 0), for the whole job.
const std::string& PSHeaderTrayFormat();

// Sends (or with write off only measures) the overlay of page. definition: the overlay
// goes into a macro, stream or stored file (set-up commands are cut, PCL XL is framed in
// ReadStream blocks, PostScript for letter H is wrapped); off, it is drawn on the page as
// it stands. byteCount: every byte sent or that would be. 0, -5, -8, -4 or a write error.
int SendOverlayData(int page, int64_t& byteCount, bool write, bool inlineFlag, int macroNumber, bool definition);
// The page's strings from the first bytes of its overlay alone; nothing is written.
int RescanOverlayPageSetup(int page, int macroNumber);

// Exposed for tests and fuzzing: the extraction over one chunk (shortened in place);
// the new length, or a negative error.
int ExtractPageSetup(std::string& chunk, int page, int macroNumber);
// The PostScript structured overlay header at the start of text: the overlay bytes that
// follow it, or -5 when a length or count reaches past text.
int64_t ReadPSOverlayHeader(std::string_view text, int page);
// The 8-character decimal length that opens an overlay header; -1 when it is not one.
int64_t OverlayHeaderLength(std::string_view eight);

}  // namespace drivers
