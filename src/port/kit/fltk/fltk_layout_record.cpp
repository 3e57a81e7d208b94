// The layout record: with the environment's QV_KIT_LAYOUT naming a file, each window is
// written to it once, when it is first drawn (its handler has filled it by then), as
//
//   window <title>
//   problem <what kit::LayoutProblems found, measured with the fonts X shows>
//   menu <item's path as FLTK shows it>\t<the shortcut FLTK writes beside it, if any>
//   ...
//
// so that a test driving the program can check every window it opened.
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "port/kit/fltk/fltk_internal.h"

namespace kit::fltk {

void RecordLayout(WindowState& w) {
  static std::set<Window> recorded;
  const char* file = std::getenv("QV_KIT_LAYOUT");
  if (!file || !*file || !recorded.insert(w.id).second) return;
  std::FILE* out = std::fopen(file, "a");
  if (!out) return;
  std::fprintf(out, "window %s\n", w.res.title.c_str());
  for (const std::string& p : LayoutProblems(w.id)) std::fprintf(out, "problem %s\n", p.c_str());
  if (auto* win = static_cast<KitWindow*>(w.native); win && win->menuBar) {
    char path[256];
    for (int i = 0; i < win->menuBar->size(); ++i) {
      const Fl_Menu_Item& item = win->menuBar->menu()[i];
      if (!item.label() || item.submenu() || win->menuBar->item_pathname(path, sizeof path, &item) != 0) continue;
      std::fprintf(out, "menu %s\t%s\n", path, item.shortcut() ? fl_shortcut_label(item.shortcut()) : "");
    }
  }
  std::fclose(out);
}

}  // namespace kit::fltk
