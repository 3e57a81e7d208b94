// A window of the device-context layer (a headless HWND of libqvgraphic's handle API)
// shown in a kit window: the kit's kUpdate runs the layer window's paint callback for its
// update region and draws its surface with WinDrawPicture; kSize gives the layer window
// the kit window's new client size (its surface keeps what fits and becomes invalid);
// kFocus and every other event go on to the host's handler.
#pragma once

#include "port/gdi/api/gdi_windows.h"
#include "port/kit/kit.h"
#include "port/kit/picture.h"

namespace kit {

// The handler a kit window gets for the layer window; next, when set, sees every event
// after the adapter.
Handler GdiWindowHandler(HWND window, Handler next);
// The layer window's surface as a kit picture (8-bit RGB rows, top first).
Picture GdiWindowPicture(HWND window);

}  // namespace kit
