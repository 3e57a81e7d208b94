// The job server's editor (its settings in the instance INI) and its file locations.
#include <utility>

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

namespace {

// PauseTime is left out because its number needs a unit; ServerFill and ServerWrite convert it
// themselves.
const std::vector<KeyField>& ServerFields() {
  static const std::vector<KeyField> fields{
      {kSrvBackup, "Options", "BackupFiles", "No", FieldKind::kCheck},
      {kSrvFileSpec, "Options", "FileSpec", "*.DAT", FieldKind::kText},
      {kSrvDeleteExt, "Options", "DeleteExt", "DA*", FieldKind::kText},
      // The server takes these two from [Options] before [Vorlane]; its Verbosity in effect
      // is [Vorlane]'s, which it applies after the log is set up, 0 without one: the field
      // shows what the server runs at.
      {kSrvLogFile, "Vorlane", "LogFile", "", FieldKind::kText, 256, true},
      {kSrvLogSize, "Vorlane", "LogFileSize", "100000", FieldKind::kDigits, 256, true},
      {kSrvVerbosity, "Vorlane", "Verbosity", "0", FieldKind::kDigits, 4},
  };
  return fields;
}

const std::vector<KeyField>& LocationFields() {
  static const std::vector<KeyField> fields{
      {kLocData, "Paths", "DataPath", ""},
      {kLocError, "Paths", "ErrorPath", ""},
      {kLocBackup, "Paths", "BackupPath", ""},
      {kLocMst, "Paths", "MSTPath", ""},
  };
  return fields;
}

void ServerFill(kit::Window w) {
  const std::string& file = EditedFile();
  FillKeyFields(w, ServerFields(), file);
  // The server counts seconds; whole minutes are shown as minutes.
  const long seconds = ProfileGetInt("Options", "PauseTime", 5, file.c_str());
  // 120 is shown as 2 minutes, while 90 is no whole number of minutes and stays 90 seconds. The
  // default of 5 gives 5 seconds, and 0 counts as 0 minutes.
  const bool minutes = seconds % 60 == 0;
  RadioCheck(w, minutes ? kSrvMinutes : kSrvSeconds, kSrvMinutes, kSrvSeconds);
  ScanTimeShow(w, kSrvScan, kSrvSpin, minutes ? seconds / 60 : seconds);
  kit::CtlShow(w, kSrvNetwork, false);
}

bool ServerWrite(kit::Window w) {
  const std::string& file = EditedFile();
  const unsigned typed = ScanTimeValue(w, kSrvScan);
  // The INI holds seconds whatever unit is shown: 2 with minutes checked becomes 120.
  const unsigned seconds = kit::CtlChecked(w, kSrvSeconds) ? typed : typed * 60;
  // The scan time as it was leaves the file as it was.
  const bool sameTime = std::cmp_equal(seconds, ProfileGetInt("Options", "PauseTime", 5, file.c_str()));
  // Without PauseTime in the file the comparison uses the default, so 5 seconds left as shown adds
  // no key. std::cmp_equal compares by value across signed and unsigned, so a negative number in
  // the INI never matches. The time is written before the fields, and a failure there leaves them
  // unwritten.
  return (sameTime || WriteKey("Options", "PauseTime", ConsoleFormat("%u", {static_cast<std::int64_t>(seconds)}), file)) &&
         WriteKeyFields(w, ServerFields(), file);
}

}  // namespace

bool ServerConfigEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate:
      // The file name needs no check here, as ProcessEditConfig opens this dialog after refusing a
      // name under two characters.
      DialogTitleFill(w);
      ServerFill(w);
      break;
    case kit::Ev::kControl:
      switch (e.id) {
        case kIdOk:
          // The dialog closes once all writes have succeeded; otherwise it stays open, though a
          // PauseTime written before a failed field is already in the file.
          if (ServerWrite(w)) kit::WinDestroy(w);
          break;
        case kIdCancel:
          kit::WinDestroy(w);
          break;
        case kSrvMinutes:
        case kSrvSeconds:
          RadioCheck(w, e.id, kSrvMinutes, kSrvSeconds);
          break;
        case kSrvScan:
          ScanTimeChanged(w, kSrvScan, kSrvSpin);
          break;
        case kSrvSpin:
          ScanTimeStep(w, kSrvScan, kSrvSpin, e.position);
          break;
        case kSrvLogBrowse:
          BrowseFile(w, kSrvLogFile, ConsoleMsgText(kMsgLogFilePrompt));
          break;
        case kSrvLocations:
          // The locations dialog writes to the same INI on its own OK, so Cancel in this one does
          // not undo it.
          if (kit::DialogRun(FileLocationsRes(), w, FileLocationsEvent) != 0) MsgWarn(kMsgConfigNotOpened);
          break;
        default:
          FilterKeyField(w, ServerFields(), e.id);
          break;
      }
      break;
    default:
      break;
  }
  return true;
}

bool FileLocationsEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate:
      DialogTitleFill(w);
      FillKeyFields(w, LocationFields(), EditedFile());
      break;
    case kit::Ev::kControl:
      if (e.id == kIdOk) {
        // A failed write keeps the window open with the typed paths.
        if (WriteKeyFields(w, LocationFields(), EditedFile())) kit::WinDestroy(w);
      } else if (e.id == kIdCancel) {
        kit::WinDestroy(w);
      } else if (e.id >= kLocBrowseFirst && e.id < kLocBrowseFirst + 4) {
        // Button n fills field n: kLocBrowseFirst + 2 goes to kLocData + 2. The four buttons and
        // the four path controls therefore need consecutive ids in the same order, or a chosen
        // directory lands in the wrong field.
        BrowseDirectory(w, kLocData + (e.id - kLocBrowseFirst));
      } else {
        FilterKeyField(w, LocationFields(), e.id);
      }
      break;
    default:
      break;
  }
  return true;
}
