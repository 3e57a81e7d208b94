// The installation library libqvregutl.so: plain C functions that set-up scripts call while
// they install (registry keys, services, the service account, processes, file versions,
// printers). No program of the system links it; its names, argument orders and results are
// its whole contract. Every function catches whatever goes wrong inside it and returns its
// failure value; no exception leaves one.
//
// On this system:
//   registry    the file-backed store of port/registry.h; the root handles are the usual
//               HKEY values, a created key's handle is closed with QvRegistryCloseKey
//   services    systemd units below $QV_UNIT_ROOT (port/service_unit.h)
//   accounts    system users made with useradd, in the group owning the spool directories;
//               no password is stored
//   printers    raw CUPS queues made with lpadmin
//   messages    one line "caption: text" on standard error for each message box
//
// Buffers the caller hands in have the sizes given here; a result that would not fit is
// refused (failure value), never written past the end.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QVREGUTL_EXPORT __attribute__((visibility("default")))

typedef uintptr_t QvHKey;
#define QV_HKEY_CLASSES_ROOT ((QvHKey)0x80000000u)
#define QV_HKEY_CURRENT_USER ((QvHKey)0x80000001u)
#define QV_HKEY_LOCAL_MACHINE ((QvHKey)0x80000002u)

// Output buffer sizes, in bytes with the terminating zero.
#define QV_HOST_NAME_BUFFER 255
#define QV_VERSION_BUFFER 256
#define QV_PRINT_PROC_DIR_BUFFER 1000
#define QV_PRINTER_NAME_BUFFER 256
#define QV_PRINTER_TYPE_BUFFER 8

// Registry.
QVREGUTL_EXPORT QvHKey QvRegistryCreateKey(QvHKey root, const char* path, const char* keyClass);
QVREGUTL_EXPORT int QvRegistryCloseKey(QvHKey key);
QVREGUTL_EXPORT int QvRegistryCopyEntries(QvHKey sourceRoot, const char* sourcePath, QvHKey destRoot,
                                          const char* destPath);
QVREGUTL_EXPORT int QvRegUtilAmIAdministrator(void);

// Services.
QVREGUTL_EXPORT int QvRegGetServiceStatus(const char* name, int* exists, int* running);
QVREGUTL_EXPORT int QvRegServiceCreate(const char* name, const char* displayName, const char* programPath,
                                       const char* account, const char* password);
QVREGUTL_EXPORT int QvRegServiceCreateDep(const char* name, const char* displayName, const char* programPath,
                                          const char* account, const char* password, const char* dependency);
QVREGUTL_EXPORT int QvRegServiceDelete(const char* name);

// Accounts.
QVREGUTL_EXPORT int QvRegAddUser(const char* user, const char* password);
QVREGUTL_EXPORT int QvRegCheckDomain(const char* user);
QVREGUTL_EXPORT int QvRegCheckUser(const char* user);

// Miscellaneous.
QVREGUTL_EXPORT int QvGetHostName(char* out);
QVREGUTL_EXPORT int QvLaunchAndWait(int show, const char* commandLine);
QVREGUTL_EXPORT int QvGetVersionNumber(const char* path, char* out);

// Printers.
QVREGUTL_EXPORT int QvPrnGetPrintProcDir(char* out);
QVREGUTL_EXPORT int QvPrnAddPrinter(const char* name, const char* parameters, const char* printProcessor,
                                    const char* comment);
QVREGUTL_EXPORT int QvPrnRemovePrinter(const char* name);
QVREGUTL_EXPORT int QvPrnGetNextPrinter(char* name, char* shareName);
QVREGUTL_EXPORT int QvPrnGetPrinterType(const char* name, char* out);

#ifdef __cplusplus
}
#endif
