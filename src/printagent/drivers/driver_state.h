// The process-wide state of the printer language drivers: what the writers remember
// between calls within a job (and, where the drivers say so, for the whole process).
// The agent runs one job per process on one thread; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port/file.h"
#include "port/spill_file.h"
#include "printagent/drivers/pdf_form_files.h"

// One entry of the downloaded-resource list: a name stored in the printer and the kind
// letter its deletion command needs.
struct DownloadedResource {
  std::string name;
  char kind = 'N';
};

// The page set-up caches: the last text sent to the device for each command.
struct PageSetupCaches {
  std::optional<std::string> paperSource, pageSize, pageLength, outputBin, duplex, verticalMotion, topMargin,
      orientation;
};

struct DriverState {
  // Output writer: the PDF first pass's form resource file and its selection.
  bool pdfResourceSelected = false;
  drivers::PdfFormResources pdfForms;  // the open form's resources and the job's files
  // The PDF preparation text of the job, from the output's close to the PDF pass.
  std::optional<port::SpillFile> pdfPrep;
  std::string pdfUniqueFile;  // the unique name chosen for the job's PDF, which no file holds yet
  std::string pdfCommand;     // the output location "command,p" the finished PDF goes to, or empty

  // The character printer's last row.
  int32_t charPrinterLastY = 0;

  // Rule writers: widths remembered for the whole process.
  int32_t lastPCLRuleWidth = 0;
  int32_t lastPrescribePenWidth = 0;

  // PCL XL: the unit setting and the last duplex number sent (whole process).
  int32_t pclxlUnits = 600;
  int32_t lastPCLXLDuplex = -1;

  // PDF colour cache of text objects.
  int32_t pdfLastColour = -1;
  int32_t pdfLastColourPage = -1;

  // Job prologue and epilogue.
  std::vector<DownloadedResource> downloaded;
  std::size_t downloadedCursor = 0;
  bool faxHeaderSent = false;
  // PostScript with page comments (device flag 400): the output holds one conforming
  // document. Its header comments went out with the first form's start text; the
  // trailer comments of the last end text wait for the output's close.
  bool dscHeaderSent = false;
  std::string dscTrailer;
  bool placingSubform = false;  // a subform's form is being started
  // Where the subform being placed lands, in dots: the print position before the
  // placement moved the output origin there (read after, the position has that origin
  // added once more).
  int subformX = 0, subformY = 0;
  bool jobReload = false;       // a job card reloads the form during XML output

  // Page start and end.
  PageSetupCaches caches;
  bool pageSetupKeptForJob = false;
  std::vector<std::string> eplStartedForms;
  std::string metacodeFormCode;
  int32_t pendingPage = -1;  // asked for before the form was open
  bool pageOpen = false;     // a physical page has begun and not yet ended
  std::vector<int32_t> definedMacros;  // overlay macros defined in the printer in this job
  int32_t savedXOffset = 0, savedYOffset = 0;
  std::vector<std::pair<int32_t, int32_t>> printRanges;  // first and last physical page
  int32_t physicalPages = 0;                              // pages begun in this job
};

DriverState& Drivers();
// Starts the state over for a new job (tests and the job start); the values the drivers
// keep for the whole process stay.
void ResetDriverJobState();
