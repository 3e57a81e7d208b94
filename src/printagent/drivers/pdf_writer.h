// The PDF writer: the second pass of PDF output (output language 98). During the merge
// the drivers write page content and records into the PDF preparation file and each
// form start's resources into a form resource file; at job end this pass reads them
// once, front to back, and writes the PDF document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace port {
class SpillFile;
}

namespace pdf {

// Everything the pass takes from the job and the print agent's INI file.
struct PDFPassSettings {
  std::string prepFileName;       // the PDF preparation file, or what the messages call prepText
  port::SpillFile* prepText = nullptr;  // the job's own preparation text, read in place of the file
  std::string pdfFileName;        // the PDF to write (through a temporary file and rename)
  bool pdfFileIsNew = false;      // pdfFileName is a unique name no file holds: linked, not renamed over
  // Not empty: the destination of the PDF as the port opens it (a print queue, a file of
  // that name, or "command,p"); the PDF is made in a temporary file, pdfFileName in
  // messages, and sent there once it is complete.
  std::string portDestination;
  std::string bookmarkFile;       // switch ABMK; empty: no outlines
  std::string bookmarkSet;        // switch ABMS; empty: the definitions before the first set
  bool inlineMacros = false;      // [PDFPrep] InlineMacros, switch APDFM
  bool justInTimeMacros = false;  // [Options] JustInTimeMacros, switches AJITM, AJUTM
  int32_t infoDictionaryFormat = 1;
  int32_t maxPagesTreeNodeKids = 250;
  int32_t externalSubforms = 0;
  int32_t pdfCompression = 9;
  int64_t bufferSize = 16384;
  // The part of a spilled preparation text read from a mapping of it at once: large
  // enough that mapping costs a few calls per job, small enough that the job's resident
  // memory grows by little. 0 reads it through the buffer as any other file.
  std::size_t prepWindow = std::size_t{4} << 20;
};

// Runs the pass with the given settings. → 0 or -99 (the reason already reported).
int PDFWritePass(const PDFPassSettings& settings);

// Names a preparation file for the job's pass to read when the job holds no preparation
// text of its own (a file written by hand); "" names none.
void SetPDFPreparationFile(std::string_view name);

// The pass as the job runs it at its end: the settings from the job's options, its file
// names and the [PDFPrep] section of the INI file. → 0 or -99.
int PDFSecondPass();

}  // namespace pdf
