// The resources of the monitor, viewer and configuration windows, with the ids their
// handlers use.
#pragma once

#include "port/kit/kit.h"

// Status and queue window.
inline constexpr int kResStatusWindow = 141;
inline constexpr int kStatusClose = 1, kStatusList = 2, kStatusLabel = 3;
const kit::WindowRes& StatusWindowRes();

// Reject window (data: 0 the server, 1 the e-mail agent).
inline constexpr int kResRejectWindow = 142;
inline constexpr int kRejectClose = 1, kRejectRefresh = 2, kRejectList = 3, kRejectLabel = 4, kRejectView = 5;
const kit::WindowRes& RejectWindowRes();

// E-mail agent queue.
inline constexpr int kResEmailQueue = 144;
inline constexpr int kQueueClose = 1, kQueueList = 2, kQueueRefresh = 3, kQueueLabel = 4;
const kit::WindowRes& EmailQueueRes();

// Configure Orbanel and Agents: the processes of the current instance.
inline constexpr int kResProcessList = 123;
inline constexpr int kProcLabel = 3, kProcList = 4;
const kit::WindowRes& ProcessListRes();

// Main Configuration for %s: the job server's settings in the instance INI.
inline constexpr int kResServerConfig = 134;
inline constexpr int kSrvScan = 3, kSrvMinutes = 4, kSrvSeconds = 5, kSrvSpin = 6, kSrvBackup = 7, kSrvFileSpec = 8,
                     kSrvDeleteExt = 9, kSrvLogFile = 10, kSrvLogBrowse = 11, kSrvLogSize = 12, kSrvVerbosity = 13,
                     kSrvNetwork = 14, kSrvLocations = 15;
const kit::WindowRes& ServerConfigRes();

// Orbanel File Locations for %s.
inline constexpr int kResFileLocations = 147;
inline constexpr int kLocData = 3, kLocError = 4, kLocBackup = 5, kLocMst = 6, kLocBrowseFirst = 7;  // browse 7..10
const kit::WindowRes& FileLocationsRes();

// E-Mail Agent Configuration for %s.
inline constexpr int kResEmailConfig = 133;
inline constexpr int kMailMinutes = 3, kMailSeconds = 4, kMailScan = 5, kMailSpin = 6, kMailDelete = 7, kMailBackup = 8,
                     kMailLogToFile = 9, kMailBox = 10, kMailPassword = 11, kMailPostOffice = 12, kMailPostLabel = 13,
                     kMailPostBrowse = 14, kMailLocations = 15, kMailJobCard = 16;
const kit::WindowRes& EmailConfigRes();

// Job Card.
inline constexpr int kResJobCard = 149;
inline constexpr int kCardPrefix = 3, kCardSuffix = 4, kCardDefault = 5, kCardOutput = 6, kCardOutputLabel = 7;
const kit::WindowRes& JobCardRes();

// Print Agent Configuration for %s.
inline constexpr int kResMergeConfig = 138;
inline constexpr int kMergeVerbosity = 3, kMergeYield = 4, kMergeYieldLabel = 5, kMergeForms = 6, kMergeLogos = 7,
                     kMergeData = 8, kMergeBrowseFirst = 9, kMergeCurrency = 12, kMergeChars = 13;  // browse 9..11
const kit::WindowRes& MergeConfigRes();

// Print Agent Currency Options and Print Agent Special Characters.
inline constexpr int kResCurrency = 139, kResSpecialChars = 140;
inline constexpr int kCurComma = 3, kCurDot = 4, kCurCredit = 5, kCurDebit = 6, kCurLocation = 7, kCurSymbol = 8,
                     kCurParenthesis = 9;
inline constexpr int kCharNewline = 3, kCharField = 4, kCharDictionary = 5, kCharPrefix = 6, kCharSubstitution = 7,
                     kCharItc = 8;
const kit::WindowRes& CurrencyRes();
const kit::WindowRes& SpecialCharsRes();

// The log window (data: 0 a process's log, 1 the e-mail agent's).
inline constexpr int kResLogWindow = 120;
inline constexpr int kLogClose = 1, kLogLabel = 2, kLogText = 3, kLogRefresh = 6, kLogVScroll = 45;
const kit::WindowRes& LogWindowRes();

// Select Process: the processes whose logs differ.
inline constexpr int kResSelectProcess = 122;
inline constexpr int kSelProcLabel = 3, kSelProcList = 4;
const kit::WindowRes& SelectProcessRes();

// View Rejected File.
inline constexpr int kResFileViewer = 145;
inline constexpr int kViewText = 1, kViewLabel = 2, kViewClose = 3, kViewVScroll = 45;
const kit::WindowRes& FileViewerRes();
