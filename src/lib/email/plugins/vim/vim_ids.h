// The ids of the VIM transport: its settings' section and keys (whose texts are the names in
// the settings) and its messages; texts in messages/vim.cat.
#pragma once

#include <cstdint>

inline constexpr uint16_t kVimSection = 26880;
inline constexpr uint16_t kVimKeyUnused1 = 26881;
inline constexpr uint16_t kVimKeyUnused2 = 26882;
inline constexpr uint16_t kVimKeyPriority = 26883;    // default message priority: 0 high, 1 normal, 2 low
inline constexpr uint16_t kVimKeyReceipt = 26884;     // default: ask for a read receipt
inline constexpr uint16_t kVimKeyKeepCopy = 26885;    // default: keep a copy of sent messages
inline constexpr uint16_t kVimKeyNoPath = 26886;      // the path setting is not used at logon
inline constexpr uint16_t kVimKeyPath = 26887;        // the store path when VIM reports none
inline constexpr uint16_t kVimKeyWorker = 26888;      // every VIM call on one worker thread

inline constexpr uint16_t kVimStatusText = 26900;     // VIM's own status text and extended text
