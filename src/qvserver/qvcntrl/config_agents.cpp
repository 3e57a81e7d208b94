// The e-mail agent's editor with its job card, and the print agent's editor with its
// currency and special-character options; each on the agent's INI file.
#include <sys/stat.h>

#include "qvserver/qvcntrl/browse.h"
#include "qvserver/qvcntrl/config_editors.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/key_fields.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

// The agent's own section of its mail system, "QvEmio-<EMailSystem>".
std::string MailSection() {
  // An INI without EMailSystem counts as VIM, giving the section "QvEmio-VIM". PostOfficeShown
  // must keep the same default, or the controls shown would not fit the section.
  return "QvEmio-" + ProfileGetString("Options", "EMailSystem", "VIM", 256, EditedFile().c_str());
}

bool PostOfficeShown() {
  const std::string system = ProfileGetString("Options", "EMailSystem", "VIM", 256, EditedFile().c_str());
  return !StrEqualNoCase(system, "MAPI") && !StrEqualNoCase(system, "EMAPI");
}

// Built anew at each call, unlike the fixed lists below, because the section and the number of
// entries depend on the edited file's EMailSystem. With MAPI or EMAPI the PostOffice entry is left
// out, so the hidden control takes no part in filling or writing.
std::vector<KeyField> EmailFields() {
  std::vector<KeyField> fields{
      {kMailDelete, "Options", "DeleteAfterRead", "No", FieldKind::kCheck},
      {kMailBackup, "Options", "BackupFiles", "No", FieldKind::kCheck},
      {kMailLogToFile, "Options", "LogToFile", "No", FieldKind::kCheck},
      {kMailBox, MailSection(), "MailBoxID", ""},
  };
  if (PostOfficeShown()) fields.push_back({kMailPostOffice, MailSection(), "PostOffice", ""});
  return fields;
}

const std::vector<KeyField>& JobCardFields() {
  static const std::vector<KeyField> fields{
      {kCardPrefix, "JobCard", "JobCardPrefix", ""},
      {kCardSuffix, "JobCard", "JobCardSuffix", ""},
      {kCardDefault, "JobCard", "Default", ""},
  };
  return fields;
}

// YieldPercent stays in the list although MergeConfigEvent hides its control: the value loaded
// from the file, or 40 without one, still takes part in the percent check and the write on OK.
const std::vector<KeyField>& MergeFields() {
  static const std::vector<KeyField> fields{
      {kMergeVerbosity, "Vorlane", "Verbosity", "0", FieldKind::kNumber, 4},
      {kMergeYield, "Vorlane", "YieldPercent", "40", FieldKind::kNumber},
      {kMergeForms, "Paths", "FormPath", ""},
      {kMergeLogos, "Paths", "LogoPath", ""},
      {kMergeData, "Paths", "DataPath", ""},
  };
  return fields;
}

const std::vector<KeyField>& CurrencyFields() {
  static const std::vector<KeyField> fields{
      {kCurComma, "Special", "CurrencyComma", ""},
      {kCurDot, "Special", "CurrencyDot", ""},
      {kCurCredit, "Special", "CurrencyCR", ""},
      {kCurDebit, "Special", "CurrencyDB", ""},
      {kCurSymbol, "Special", "CurrencySymbol", ""},
      {kCurParenthesis, "Special", "CurrencyParenthesis", ""},
  };
  return fields;
}

const std::vector<KeyField>& SpecialCharFields() {
  static const std::vector<KeyField> fields{
      {kCharNewline, "Special", "NewlineChar", ""},
      {kCharField, "Special", "FieldChar", ""},
      {kCharDictionary, "Special", "DictionaryNameSeparator", ""},
      {kCharPrefix, "Special", "PrefixChar", ""},
      {kCharSubstitution, "Special", "SubstitutionPrefixChar", ""},
      {kCharItc, "Special", "ITCPrefixChar", ""},
  };
  return fields;
}

void EmailFill(kit::Window w) {
  const std::string& file = EditedFile();
  FillKeyFields(w, EmailFields(), file);
  const std::string seconds = ProfileGetString("Options", "Seconds", "No", 256, file.c_str());
  // A first letter y or Y picks seconds; anything else, an absent key included, picks minutes.
  // EmailWrite stores the number unconverted with this flag beside it, so 15 stays 15 in either
  // unit.
  RadioCheck(w, !seconds.empty() && (seconds[0] == 'y' || seconds[0] == 'Y') ? kMailSeconds : kMailMinutes, kMailMinutes,
             kMailSeconds);
  ScanTimeShow(w, kMailScan, kMailSpin, ProfileGetInt("Options", "CycleTime", 15, file.c_str()));
  std::string password = ProfileGetString(MailSection(), "Password", "", 256, file.c_str());
  kit::CtlSetText(w, kMailPassword, password);
  // The control has its text by now, so the local copy is overwritten. WritePassword later takes
  // PasswordBuffer(), not the text of the masked control.
  std::fill(password.begin(), password.end(), '\0');
  FieldPasswordMask(w, kMailPassword);
  for (int id : {kMailPostOffice, kMailPostLabel, kMailPostBrowse}) kit::CtlShow(w, id, PostOfficeShown());
  kit::CtlShow(w, kMailLocations, false);
}

// The password is a secret of the mail system: the file that holds it is kept from other
// users before the value goes in (the writer's new file takes the old file's mode).
bool WritePassword(const std::string& file) {
  // The mask 07770 clears the bits of other users and leaves those of owner and group: 0644
  // becomes 0640. A file whose mode cannot be read or set gets no new password.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || ::chmod(file.c_str(), st.st_mode & 07770) != 0) {
    MsgWarnArgs(kMsgFileNotOpened, PathShortened(file));
    return false;
  }
  return WriteKey(MailSection(), "Password", PasswordBuffer(), file);
}

bool EmailWrite(kit::Window w) {
  const std::string& file = EditedFile();
  // The chain stops at the first write that fails, so keys before it are already in the file and
  // those after it are not. False keeps the dialog open, and a second OK goes through them again.
  const bool ok = WriteKey("Options", "Seconds", kit::CtlChecked(w, kMailSeconds) ? "Yes" : "No", file) &&
                  WriteKey("Options", "CycleTime", std::to_string(ScanTimeValue(w, kMailScan)), file) &&
                  WriteKeyFields(w, EmailFields(), file) && WritePassword(file);
  return ok;
}

// A dialog on the agent's INI closes at once when the instance names none.
bool AgentFileMissing(kit::Window w) {
  // A name under two characters counts as none, the same limit ProcessEditConfig applies.
  if (EditedFile().size() >= 2) return false;
  kit::WinDestroy(w);
  return true;
}

// The events every editor of key fields shares: OK writes, Cancel and close end it.
// Gives true when the event was one of them.
bool CommonEditorEvent(kit::Window w, const kit::Event& e, const std::function<bool()>& write) {
  if (e.type == kit::Ev::kControl && (e.id == kIdOk || e.id == kIdCancel)) {
    // Cancel is tested first, so write is not called for it. A write that fails leaves the window
    // open, and the event still counts as handled.
    if (e.id == kIdCancel || write()) kit::WinDestroy(w);
    return true;
  }
  return CloseOrForget(w, e);
}

// The sub-dialog edits the same EditedFile(), so its OK puts values into the INI at once; Cancel
// in the parent afterwards does not take them back.
void RunSubDialog(kit::Window parent, const kit::WindowRes& res, kit::Handler handler) {
  if (kit::DialogRun(res, parent, std::move(handler)) != 0)
    kit::ErrorBox(ConsoleMsgText(kMsgCaption), "Can't open dialog");
}

// The whole handler for a dialog made of key fields alone: it fills them on create, writes them on
// OK and passes other controls to FilterKeyField with the same list. A dialog with more controls
// does its extra work around this call, as CurrencyEvent does.
bool KeyFieldDialog(kit::Window w, const kit::Event& e, const std::vector<KeyField>& fields) {
  if (e.type == kit::Ev::kCreate) {
    if (AgentFileMissing(w)) return true;
    DialogTitleFill(w);
    FillKeyFields(w, fields, EditedFile());
    return true;
  }
  if (CommonEditorEvent(w, e, [&] { return WriteKeyFields(w, fields, EditedFile()); })) return true;
  if (e.type == kit::Ev::kControl) FilterKeyField(w, fields, e.id);
  return true;
}

}  // namespace

bool EmailConfigEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    if (AgentFileMissing(w)) return true;
    DialogTitleFill(w);
    EmailFill(w);
    return true;
  }
  if (CommonEditorEvent(w, e, [&] { return EmailWrite(w); })) {
    // The password buffer has to survive a failed write, since the dialog stays open for another
    // OK; it is cleared when the window is destroyed.
    if (e.type == kit::Ev::kDestroy) PasswordBufferClear();
    return true;
  }
  if (e.type != kit::Ev::kControl) return true;
  switch (e.id) {
    case kMailMinutes:
    case kMailSeconds:
      RadioCheck(w, e.id, kMailMinutes, kMailSeconds);
      break;
    case kMailScan:
      ScanTimeChanged(w, kMailScan, kMailSpin);
      break;
    case kMailSpin:
      ScanTimeStep(w, kMailScan, kMailSpin, e.position);
      break;
    case kMailPassword:
      FieldCapLength(w, kMailPassword, 256);
      FieldPasswordMask(w, kMailPassword);
      break;
    case kMailPostBrowse:
      BrowseDirectory(w, kMailPostOffice);
      break;
    case kMailJobCard:
      RunSubDialog(w, JobCardRes(), JobCardEvent);
      break;
    default:
      FilterKeyField(w, EmailFields(), e.id);
      break;
  }
  return true;
}

bool JobCardEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate && !AgentFileMissing(w)) {
    kit::CtlShow(w, kCardOutput, false);
    kit::CtlShow(w, kCardOutputLabel, false);
  }
  return KeyFieldDialog(w, e, JobCardFields());
}

bool MergeConfigEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    KeyFieldDialog(w, e, MergeFields());
    kit::CtlShow(w, kMergeYield, false);
    kit::CtlShow(w, kMergeYieldLabel, false);
    return true;
  }
  // The percent is checked first, so a bad one leaves the INI untouched and the dialog open.
  const auto write = [&] { return FieldPercentCheck(w, kMergeYield) && WriteKeyFields(w, MergeFields(), EditedFile()); };
  if (CommonEditorEvent(w, e, write)) return true;
  if (e.type != kit::Ev::kControl) return true;
  // The button kMergeBrowseFirst + 1 fills the control kMergeForms + 1, so the three buttons and
  // the three path fields need consecutive ids in the same order.
  if (e.id >= kMergeBrowseFirst && e.id < kMergeBrowseFirst + 3) BrowseDirectory(w, kMergeForms + (e.id - kMergeBrowseFirst));
  else if (e.id == kMergeCurrency) RunSubDialog(w, CurrencyRes(), CurrencyEvent);
  else if (e.id == kMergeChars) RunSubDialog(w, SpecialCharsRes(), SpecialCharsEvent);
  else FilterKeyField(w, MergeFields(), e.id);
  return true;
}

bool CurrencyEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    if (AgentFileMissing(w)) return true;
    kit::ListAddMany(w, kCurLocation, {ConsoleMsgText(kMsgCurrencyLeft), ConsoleMsgText(kMsgCurrencyRight)});
    const std::string where = ProfileGetString("Special", "CurrencyLocation", "", 256, EditedFile().c_str());
    // Row 0 is left and row 1 right, the order they were added in. Without CurrencyLocation, or
    // with a value other than Right, left is selected.
    kit::ListSelect(w, kCurLocation, StrEqualNoCase(where, "Right") ? 1 : 0);
  }
  if (e.type == kit::Ev::kControl && e.id == kIdOk) {
    const bool right = kit::ListFirstSelected(w, kCurLocation) == 1;
    // The location goes first because the shared handler below closes the window after its write;
    // a failure here returns with the dialog open and the other fields unwritten.
    if (!WriteKey("Special", "CurrencyLocation", right ? "Right" : "Left", EditedFile())) return true;
  }
  return KeyFieldDialog(w, e, CurrencyFields());
}

bool SpecialCharsEvent(kit::Window w, const kit::Event& e) { return KeyFieldDialog(w, e, SpecialCharFields()); }
