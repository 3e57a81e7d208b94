// The numbers of the console's own messages (texts in messages/console.msg).
#pragma once

// A number is the link to its text: change it here and in console.msg together.
inline constexpr int kMsgWindowNotCreated = 100;
// Shown by the callers of DialogRun when it returns anything but 0.
inline constexpr int kMsgDialogNotCreated = 101;
inline constexpr int kMsgButtonCancel = 140;
inline constexpr int kMsgNoInstances = 164;
inline constexpr int kMsgInstallIniUnreadable = 309;
inline constexpr int kMsgInstanceNoIni = 165;
inline constexpr int kMsgNoInstanceList = 166;
// WriteKey passes the shortened file path as the argument.
inline constexpr int kMsgFileNotOpened = 177;
inline constexpr int kMsgCaption = 183;
inline constexpr int kMsgNoSelection = 214;
inline constexpr int kMsgConfigNotReadable = 218;
inline constexpr int kMsgTitleEmpty = 240;
inline constexpr int kMsgTitleUsed = 241;
inline constexpr int kMsgButtonSave = 249;
inline constexpr int kMsgButtonDiscard = 250;
inline constexpr int kMsgSaveChanges = 291;
inline constexpr int kMsgPercent = 303;
