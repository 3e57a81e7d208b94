// The configuration dialogs: the process list, the job server's editor and its file
// locations, the e-mail agent's editor and job card, the print agent's editor with its
// currency and special characters.
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"

using kit::Ctl;
using kit::ControlRes;
using kit::WindowRes;
using kit::WinKind;

namespace {

// A labelled field in a form of rows 35 units apart, the label 175 units wide.
ControlRes RowLabel(int id, const char* text, int row) { return {id, Ctl::kStatic, text, {10, 15 + row * 35, 175, 22}}; }
// The field sits 3 units above its label's y to line up with the text: row 2 puts the label at 85
// and the field at 82. It starts at 190, 5 past the label's end, and the default width ends at
// 470, 10 short of the Browse button.
ControlRes RowField(int id, int row, int width = 280, Ctl kind = Ctl::kEdit) {
  return {id, kind, "", {190, 12 + row * 35, width, 26}};
}
// Shares the field's y and height. It ends at 565, so it suits the 580-wide forms but not the
// 470-wide ones.
ControlRes RowBrowse(int id, int row) { return {id, Ctl::kButton, "Browse...", {480, 12 + row * 35, 85, 26}}; }

// Label ids of a form start here; the handlers never touch them.
constexpr int kLabels = 40;

}  // namespace

// The table is built on the first call and the same object is returned afterwards, so callers may
// keep the reference; the other const functions here work the same way. The Configure button
// carries kIdOk, so choosing it arrives as the dialog's OK.
const WindowRes& ProcessListRes() {
  static const WindowRes res{kResProcessList, WinKind::kModal, "Configure Orbanel and Agents", {-1, -1, 420, 260}, {
      {kProcLabel, Ctl::kStatic, "&Processes:", {10, 10, 280, 20}},
      {kProcList, Ctl::kListBox, "", {10, 35, 290, 210}},
      {kIdOk, Ctl::kDefaultButton, "&Configure...", {315, 35, 95, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {315, 70, 95, 28}},
  }, 0};
  return res;
}

// The title is kept with its %s unfilled. Row 0 is set by hand after the field because it holds
// four controls: the 60-wide field ends at 250, the spin starts at 255 and the radio buttons at
// 310 and 405. The backup check box at y 47 takes row 1 (12 + 35) without a label, so the label
// ids run on unbroken while the rows skip to 2. The note at y 260 is where a row 7 label would be,
// so a new row has to go below it and above the buttons at 330.
const WindowRes& ServerConfigRes() {
  static const WindowRes res{kResServerConfig, WinKind::kModal, "Main Configuration for %s", {-1, -1, 580, 380}, {
      RowLabel(kLabels, "Scan time:", 0),
      RowField(kSrvScan, 0, 60),
      {kSrvSpin, Ctl::kSpin, "", {255, 12, 40, 26}},
      {kSrvMinutes, Ctl::kRadio, "&Minutes", {310, 12, 90, 26}},
      {kSrvSeconds, Ctl::kRadio, "S&econds", {405, 12, 90, 26}},
      {kSrvBackup, Ctl::kCheckBox, "Save &backup files", {190, 47, 280, 26}},
      RowLabel(kLabels + 1, "Files to take:", 2), RowField(kSrvFileSpec, 2),
      RowLabel(kLabels + 2, "Delete extension:", 3), RowField(kSrvDeleteExt, 3),
      RowLabel(kLabels + 3, "Log file name:", 4), RowField(kSrvLogFile, 4), RowBrowse(kSrvLogBrowse, 4),
      RowLabel(kLabels + 4, "Log file size:", 5), RowField(kSrvLogSize, 5, 120),
      RowLabel(kLabels + 5, "Message display level:", 6), RowField(kSrvVerbosity, 6, 60),
      {kLabels + 6, Ctl::kStatic, "NOTE:  You must shut down and then restart Orbanel", {10, 260, 530, 22}},
      {kIdOk, Ctl::kDefaultButton, "OK", {10, 330, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {105, 330, 85, 28}},
      {kSrvLocations, Ctl::kButton, "File &Locations...", {200, 330, 130, 28}},
      {kSrvNetwork, Ctl::kButton, "&Network...", {340, 330, 100, 28}},
  }, 0};
  return res;
}

// The Browse ids run from kLocBrowseFirst in row order: +0 transaction, +1 error, +2 backup, +3
// status table. They must stay consecutive and unused by other controls, and a reordered row must
// keep its field and its button together.
const WindowRes& FileLocationsRes() {
  static const WindowRes res{kResFileLocations, WinKind::kModal, "Orbanel File Locations for %s", {-1, -1, 580, 230}, {
      RowLabel(kLabels, "Transaction files:", 0), RowField(kLocData, 0), RowBrowse(kLocBrowseFirst, 0),
      RowLabel(kLabels + 1, "Error files:", 1), RowField(kLocError, 1), RowBrowse(kLocBrowseFirst + 1, 1),
      RowLabel(kLabels + 2, "Backup files:", 2), RowField(kLocBackup, 2), RowBrowse(kLocBrowseFirst + 2, 2),
      RowLabel(kLabels + 3, "Macro Status Table:", 3), RowField(kLocMst, 3), RowBrowse(kLocBrowseFirst + 3, 3),
      {kIdOk, Ctl::kDefaultButton, "OK", {165, 180, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {260, 180, 85, 28}},
  }, 0};
  return res;
}

// Three check boxes stand at y 47, 82 and 117, which are rows 1 to 3, so the labelled rows resume
// at 4. The password row restates the default width of 280 only to reach the kind argument, which
// makes the field kSecret instead of a plain edit. The post office label has an id of its own
// rather than one from the kLabels range, so code can address it together with its field and
// button; the numbered labels therefore go on at kLabels + 3 with the note.
const WindowRes& EmailConfigRes() {
  static const WindowRes res{kResEmailConfig, WinKind::kModal, "E-Mail Agent Configuration for %s", {-1, -1, 580, 400}, {
      RowLabel(kLabels, "Scan time:", 0),
      RowField(kMailScan, 0, 60),
      {kMailSpin, Ctl::kSpin, "", {255, 12, 40, 26}},
      {kMailMinutes, Ctl::kRadio, "&Minutes", {310, 12, 90, 26}},
      {kMailSeconds, Ctl::kRadio, "S&econds", {405, 12, 90, 26}},
      {kMailDelete, Ctl::kCheckBox, "&Delete after read", {190, 47, 280, 26}},
      {kMailBackup, Ctl::kCheckBox, "Save &backup files", {190, 82, 280, 26}},
      {kMailLogToFile, Ctl::kCheckBox, "&Log to file", {190, 117, 280, 26}},
      RowLabel(kLabels + 1, "Mailbox:", 4), RowField(kMailBox, 4),
      RowLabel(kLabels + 2, "Password:", 5), RowField(kMailPassword, 5, 280, Ctl::kSecret),
      RowLabel(kMailPostLabel, "Post office location:", 6), RowField(kMailPostOffice, 6), RowBrowse(kMailPostBrowse, 6),
      {kLabels + 3, Ctl::kStatic, "NOTE:  You must shut down and then restart the e-mail agent", {10, 260, 530, 22}},
      {kIdOk, Ctl::kDefaultButton, "OK", {10, 350, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {105, 350, 85, 28}},
      {kMailJobCard, Ctl::kButton, "&Job Card...", {200, 350, 110, 28}},
      {kMailLocations, Ctl::kButton, "File &Locations...", {320, 350, 130, 28}},
  }, 0};
  return res;
}

// The output directory's label also has its own id, outside the range that handlers leave alone.
// The last row ends at 143 and the buttons start at 160, so a fifth row, at y 152, would run into
// them unless the buttons and the height move down.
const WindowRes& JobCardRes() {
  static const WindowRes res{kResJobCard, WinKind::kModal, "Job Card", {-1, -1, 580, 200}, {
      RowLabel(kLabels, "Job card prefix:", 0), RowField(kCardPrefix, 0),
      RowLabel(kLabels + 1, "Job card suffix:", 1), RowField(kCardSuffix, 1),
      RowLabel(kLabels + 2, "Missing message types:", 2), RowField(kCardDefault, 2),
      RowLabel(kCardOutputLabel, "Job output directory:", 3), RowField(kCardOutput, 3),
      {kIdOk, Ctl::kDefaultButton, "OK", {165, 160, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {260, 160, 85, 28}},
  }, 0};
  return res;
}

// Browse ids count the directories, not the rows: forms in row 2 use kMergeBrowseFirst, logos in
// row 3 use +1 and data in row 4 use +2. Adding a row above them changes the row numbers but must
// leave these offsets as they are. The yield label has its own id, which is why the kLabels
// numbers skip that row.
const WindowRes& MergeConfigRes() {
  static const WindowRes res{kResMergeConfig, WinKind::kModal, "Print Agent Configuration for %s", {-1, -1, 580, 300}, {
      RowLabel(kLabels, "Message display level:", 0), RowField(kMergeVerbosity, 0, 60),
      RowLabel(kMergeYieldLabel, "Yield percentage:", 1), RowField(kMergeYield, 1, 60),
      RowLabel(kLabels + 1, "Form files:", 2), RowField(kMergeForms, 2), RowBrowse(kMergeBrowseFirst, 2),
      RowLabel(kLabels + 2, "Logo files:", 3), RowField(kMergeLogos, 3), RowBrowse(kMergeBrowseFirst + 1, 3),
      RowLabel(kLabels + 3, "Data files:", 4), RowField(kMergeData, 4), RowBrowse(kMergeBrowseFirst + 2, 4),
      {kIdOk, Ctl::kDefaultButton, "OK", {10, 250, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {105, 250, 85, 28}},
      {kMergeCurrency, Ctl::kButton, "&Currency...", {200, 250, 110, 28}},
      {kMergeChars, Ctl::kButton, "C&haracters...", {320, 250, 110, 28}},
  }, 0};
  return res;
}

// The currency location is the one row that is a kListButton rather than an edit, so its value
// comes from a list; the width is spelled out only because the kind follows it. The seven rows end
// at 248, above the buttons at 275.
const WindowRes& CurrencyRes() {
  static const WindowRes res{kResCurrency, WinKind::kModal, "Print Agent Currency Options", {-1, -1, 470, 320}, {
      RowLabel(kLabels, "Thousands separator:", 0), RowField(kCurComma, 0),
      RowLabel(kLabels + 1, "Decimal character:", 1), RowField(kCurDot, 1),
      RowLabel(kLabels + 2, "Credit symbol:", 2), RowField(kCurCredit, 2),
      RowLabel(kLabels + 3, "Debit symbol:", 3), RowField(kCurDebit, 3),
      RowLabel(kLabels + 4, "Currency location:", 4), RowField(kCurLocation, 4, 280, Ctl::kListButton),
      RowLabel(kLabels + 5, "Currency symbol:", 5), RowField(kCurSymbol, 5),
      RowLabel(kLabels + 6, "Parenthesis:", 6), RowField(kCurParenthesis, 6),
      {kIdOk, Ctl::kDefaultButton, "OK", {165, 275, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {260, 275, 85, 28}},
  }, 0};
  return res;
}

// Laid out like the currency form with one row fewer, and with the buttons and the height each 40
// units less (235 and 280 against 275 and 320). The six labels take kLabels to kLabels + 5, which
// may repeat other dialogs' label ids but must not clash with a field id in this one.
const WindowRes& SpecialCharsRes() {
  static const WindowRes res{kResSpecialChars, WinKind::kModal, "Print Agent Special Characters", {-1, -1, 470, 280}, {
      RowLabel(kLabels, "Alternate new line:", 0), RowField(kCharNewline, 0),
      RowLabel(kLabels + 1, "New field:", 1), RowField(kCharField, 1),
      RowLabel(kLabels + 2, "Dictionary separator:", 2), RowField(kCharDictionary, 2),
      RowLabel(kLabels + 3, "DFC command prefix:", 3), RowField(kCharPrefix, 3),
      RowLabel(kLabels + 4, "Variable prefix:", 4), RowField(kCharSubstitution, 4),
      RowLabel(kLabels + 5, "ITC command prefix:", 5), RowField(kCharItc, 5),
      {kIdOk, Ctl::kDefaultButton, "OK", {165, 235, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {260, 235, 85, 28}},
  }, 0};
  return res;
}
