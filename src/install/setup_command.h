// The set-up command qvsetup: one sub-command per export of the installation library, for
// scripts and tests. Each prints what the export hands out and exits 0 when the export
// succeeded, 1 when it failed, 2 for a command line it does not know (the usage, kSetupUsage,
// then goes to standard error).
//
//   create-key ROOT PATH [CLASS]            QvRegistryCreateKey (ROOT: HKLM, HKCU, HKCR)
//   set-value ROOT PATH NAME TEXT           a text value of a key (made when missing): the
//                                           view manager's settings, its PreviewKey among them
//   copy-key ROOT PATH ROOT PATH            QvRegistryCopyEntries
//   am-i-admin                              QvRegUtilAmIAdministrator
//   service-status NAME                     QvRegGetServiceStatus: "exists=E running=R"
//   service-create NAME DISPLAY PROGRAM ACCOUNT [DEPENDENCY]
//                                           QvRegServiceCreate(Dep), without a password
//   service-delete NAME                     QvRegServiceDelete
//   add-user USER | check-domain USER | check-user USER
//   host-name | launch COMMANDLINE | version FILE
//   print-proc-dir | add-printer NAME PARAMETERS [COMMENT] | remove-printer NAME
//   printers                                QvPrnGetNextPrinter to the walk's end: "NAME SHARE"
//   printer-type NAME                       QvPrnGetPrinterType
#pragma once

#include <string>
#include <vector>

namespace install {

extern const char* const kSetupUsage;

int RunSetupCommand(const std::vector<std::string>& args);

}  // namespace install
