// The ids of the MAPI transport: texts it uses, its messages and its option page's
// section and keys; texts in messages/mapi.cat.
#pragma once

#include <cstdint>

inline constexpr uint16_t kMapiDefaultClass = 26752;    // the message class of a message given none
inline constexpr uint16_t kMapiWellTo = 26754;
inline constexpr uint16_t kMapiWellCc = 26755;
inline constexpr uint16_t kMapiWellBcc = 26756;
inline constexpr uint16_t kMapiDialogCaption = 26757;
inline constexpr uint16_t kMapiNewEntryTitle = 26758;
inline constexpr uint16_t kMapiWellsTitle = 26759;
inline constexpr uint16_t kMapiSeparator = 26760;       // between names in a recipient text
inline constexpr uint16_t kMapiNoEntryId = 26761;       // a folder looked up without an entry id
inline constexpr uint16_t kMapiNoDefaultStore = 26762;
inline constexpr uint16_t kMapiNoTime = 26763;
inline constexpr uint16_t kMapiNoProperty = 26764;      // a code without a MAPI property
inline constexpr uint16_t kMapiNotByValue = 26767;      // an attachment not stored by value
inline constexpr uint16_t kMapiNoFolder = 26768;        // a new message to save, and no folder
inline constexpr uint16_t kMapiUnexpectedType = 26773;
inline constexpr uint16_t kMapiOtherFailure = 26784;
inline constexpr uint16_t kMapiLogonOnDemand = 26785;   // logging on when needed failed
inline constexpr uint16_t kMapiClassPrefix = 26787;     // put before a message class given without "\"
inline constexpr uint16_t kMapiSection = 26802;
inline constexpr uint16_t kMapiKeyImportance = 26803;
inline constexpr uint16_t kMapiKeyReceipt = 26804;
inline constexpr uint16_t kMapiKeyDelivery = 26805;
inline constexpr uint16_t kMapiKeyKeepCopy = 26806;
