// The message ids the mail model raises; their texts are in messages/email.cat.
#pragma once

#include <cstdint>

inline constexpr uint16_t kEmNoErrorRow = 23553;       // a code without a row in the error table
inline constexpr uint16_t kEmLogonFailed = 23554;      // not logged on and the stored settings fail
inline constexpr uint16_t kEmNotSupported = 23556;     // the transport does not support the operation
inline constexpr uint16_t kEmProtocolFailed = 23560;   // a transport's protocol failed (with its text)
inline constexpr uint16_t kEmNotInteractive = 23562;   // needs a user, and interaction is off
inline constexpr uint16_t kEmNoRecipient = 23563;      // a message to be sent has no recipient
inline constexpr uint16_t kEmDeletedTwice = 23753;     // a store deleted a second time
