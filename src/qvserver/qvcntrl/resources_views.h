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
