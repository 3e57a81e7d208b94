// The ids of the SMTP/POP3 transport: its settings' section and keys (whose texts are the
// names in the settings) and its messages; texts in messages/pop.cat.
#pragma once

#include <cstdint>

inline constexpr uint16_t kPopSection = 26944;
inline constexpr uint16_t kPopKeyOptionNumber = 26947;    // carried with every message, unused
inline constexpr uint16_t kPopKeyOptionFlag = 26948;      // carried with every message, unused
inline constexpr uint16_t kPopKeyMime = 26950;            // write outgoing messages in MIME form
inline constexpr uint16_t kPopKeyPop3Server = 26951;
inline constexpr uint16_t kPopKeyUser = 26952;
inline constexpr uint16_t kPopKeySmtpServer = 26953;
inline constexpr uint16_t kPopKeySender = 26954;
inline constexpr uint16_t kPopKeyProfile = 26955;         // read, unused
inline constexpr uint16_t kPopKeyCaFile = 26956;          // CA certificates for the TLS checks
inline constexpr uint16_t kPopKeyRequireTls = 26957;      // refuse servers that offer no TLS
inline constexpr uint16_t kPopKeyMaxMessage = 26958;      // bytes; larger messages stay on the server
inline constexpr uint16_t kPopKeyMaxAttachment = 26959;   // bytes; larger attachments are refused
inline constexpr uint16_t kPopKeyTimeout = 26960;         // seconds for connecting and each SMTP reply

inline constexpr uint16_t kPopTlsFailed = 26961;          // TLS could not be started or checked
inline constexpr uint16_t kPopTlsMissing = 26962;         // RequireTLS, and the server offers none
inline constexpr uint16_t kPopTooLarge = 26963;           // a message above MaxMessageSize
inline constexpr uint16_t kPopAttachmentTooLarge = 26964; // an attachment above MaxAttachmentSize
inline constexpr uint16_t kPopBadField = 26965;           // a field with a control character
inline constexpr uint16_t kPopTooDeep = 26966;            // multipart nesting too deep
inline constexpr uint16_t kPopNoAnswer = 26967;           // no connection, no reply, or an error reply
inline constexpr uint16_t kPopClearText = 26968;          // trace: the server offers no TLS
inline constexpr uint16_t kPopTooSlow = 26969;            // a reply did not come whole in time
inline constexpr uint16_t kPopPartRefused = 26970;        // a part cannot be taken (the parts and why)
inline constexpr uint16_t kPopSmtpAnswered = 26975;       // the SMTP server's refusing reply
inline constexpr uint16_t kPopBadStat = 26976;            // a STAT answer that is no count
inline constexpr uint16_t kPopLeftOut = 26978;            // a part left out (sender, subject, part and why)
inline constexpr uint16_t kPopHeaderTooLarge = 26977;     // a header block above its limit (the limit)
inline constexpr uint16_t kPopStopped = 26972;            // a wait ended by a stop request
inline constexpr uint16_t kPopNotLoggedOn = 26971;        // refused log-on, or not logged on
inline constexpr uint16_t kPopGone = 26973;               // the message has left the mailbox
inline constexpr uint16_t kPopSmtpFailed = 26974;         // the SMTP exchange or message file failed

inline constexpr uint16_t kPopFileClose = 16584;
inline constexpr uint16_t kPopFileOpen = 16585;
inline constexpr uint16_t kPopFileWrite = 16648;
inline constexpr uint16_t kPopSocketClose = 16884;
