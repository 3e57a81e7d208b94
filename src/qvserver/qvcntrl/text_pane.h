// The text view of a viewer window with its vertical scroll bar: a file loaded whole or
// paged through a LogPager, scrolled by the bar, the view's own scrolling growing the block.
#pragma once

#include <optional>
#include <string>

#include "port/kit/kit.h"
#include "qvserver/qvcntrl/log_index.h"

struct TextPane {
  int text = 0;
  int vbar = 0;
  std::optional<LogPager> pager;  // set while a paged file is shown
  bool paging = false;            // a paging step is under way
};

// The pane of a window, made on first use and forgotten by PaneForget.
TextPane& PaneOf(kit::Window w, int text, int vbar);
TextPane* FindPane(kit::Window w);
void PaneForget(kit::Window w);

// Loads the file: false, after message 177, when it cannot be read. wrap and indent shape
// a whole file's long lines (wrap 0: none).
bool PaneLoad(kit::Window w, TextPane& pane, const std::string& file, int wrap, int indent);
// After an event: the block grows towards the end the view nears.
void PanePage(kit::Window w, TextPane& pane);
// The window's scroll bar moved.
void PaneScroll(kit::Window w, TextPane& pane, const kit::Event& e);
// The bar's range and position, after a load or a scroll of the view.
void PaneSyncBar(kit::Window w, TextPane& pane);
// The text view takes the client area less 58 units on the right and 25 at the bottom, the
// bar at its right edge; buttons 25 units below it, gap units left and right of its middle.
void PaneLayout(kit::Window w, TextPane& pane, int leftButton, int rightButton);
long PaneTopLine(kit::Window w, const TextPane& pane);
// The events a viewer window shares: size lays out, the close button and closing destroy,
// the bar scrolls, destroy forgets the pane; after every other event the block follows the
// view. True when the window's own handler has nothing more to do.
bool PaneWindowEvent(kit::Window w, const kit::Event& e, int closeButton, int otherButton);
