// The kit's menu bars as FLTK menu bars: items carry their command ids, the first
// accelerator of an item is its shortcut and the others are the window's to catch.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <strings.h>

#include "port/kit/fltk/fltk_internal.h"

namespace kit::fltk {

namespace {

void MenuCallback(Fl_Widget* widget, void* data) {
  auto* win = static_cast<KitWindow*>(widget->window());
  if (win) UserCommand(win->id(), static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

// FLTK reads '/' in a label as a submenu path and '_' as a divider: both are escaped.
std::string MenuLabel(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '/' || c == '\\' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

void AddItems(KitWindow& win, const std::string& path, const std::vector<MenuItemRes>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItemRes& item = items[i];
    if (item.id == 0 && item.text.empty()) continue;
    // A separator before this item is a divider under the previous one.
    const bool dividerAfter = i + 1 < items.size() && items[i + 1].id == 0 && items[i + 1].text.empty();
    const std::string label = path + MenuLabel(item.text);
    if (!item.items.empty()) {
      win.menuBar->add(label.c_str(), 0, nullptr, nullptr, FL_SUBMENU | (dividerAfter ? FL_MENU_DIVIDER : 0));
      AddItems(win, label + "/", item.items);
      continue;
    }
    int shortcut = 0;
    for (std::size_t a = 0; a < item.accelerators.size(); ++a) {
      const int key = ParseAccelerator(item.accelerators[a]);
      if (a == 0) shortcut = key;
      else if (key != 0) win.extraAccelerators[key] = item.id;
    }
    // FLTK writes the shortcut's key name beside the label ("Delete" for Del): one that would
    // repeat the label is the window's to catch instead, so that the item reads once.
    if (shortcut != 0 && ::strcasecmp(fl_shortcut_label(shortcut), LabelShown(item.text).c_str()) == 0) {
      win.extraAccelerators[shortcut] = item.id;
      shortcut = 0;
    }
    win.menuBar->add(label.c_str(), shortcut, MenuCallback, reinterpret_cast<void*>(static_cast<std::intptr_t>(item.id)),
                     dividerAfter ? FL_MENU_DIVIDER : 0);
  }
}

}  // namespace

int ParseAccelerator(const std::string& text) {
  int mods = 0;
  std::string key = text;
  for (;;) {
    if (key.rfind("Ctrl+", 0) == 0) {
      mods |= FL_CTRL;
      key.erase(0, 5);
    } else if (key.rfind("Shift+", 0) == 0) {
      mods |= FL_SHIFT;
      key.erase(0, 6);
    } else if (key.rfind("Alt+", 0) == 0) {
      mods |= FL_ALT;
      key.erase(0, 4);
    } else {
      break;
    }
  }
  if (key == "Del") return mods | FL_Delete;
  if (key == "Ins") return mods | FL_Insert;
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') return mods | (FL_F + std::stoi(key.substr(1)));
  if (key.size() == 1) return mods | (key[0] >= 'A' && key[0] <= 'Z' ? key[0] + 32 : key[0]);
  return 0;
}

bool TaskMenuShortcut() {
  WindowState* task = FindWindow(TaskWindow());
  auto* win = task ? static_cast<KitWindow*>(task->native) : nullptr;
  if (!win || !win->menuBar) return false;
  const int key = (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT)) | Fl::event_key();
  if (auto it = win->extraAccelerators.find(key); it != win->extraAccelerators.end()) {
    UserCommand(win->id(), it->second);
    return true;
  }
  const Fl_Menu_Item* item = win->menuBar->menu()->test_shortcut();
  if (!item || !item->callback() || item->submenu()) return false;
  win->menuBar->picked(item);
  return true;
}

void BuildMenu(KitWindow& win, const MenuBarRes& bar) {
  win.menuBar = new Fl_Menu_Bar(0, 0, win.w(), kMenuBarHeight);
  AddItems(win, "", bar.menus);
}

void SyncMenu(WindowState& w) {
  auto* win = static_cast<KitWindow*>(w.native);
  if (!win || !win->menuBar) return;
  Fl_Menu_Bar* bar = win->menuBar;
  for (int i = 0; i < bar->size(); ++i) {
    const Fl_Menu_Item& item = bar->menu()[i];
    if (!item.callback() || item.submenu()) continue;
    const int command = static_cast<int>(reinterpret_cast<std::intptr_t>(item.user_data()));
    auto on = w.menuEnabled.find(command);
    if (on == w.menuEnabled.end()) continue;
    on->second ? bar->mode(i, item.flags & ~FL_MENU_INACTIVE) : bar->mode(i, item.flags | FL_MENU_INACTIVE);
    auto text = w.menuText.find(command);
    if (text != w.menuText.end() && item.label() && text->second != item.label()) bar->replace(i, text->second.c_str());
  }
  bar->redraw();
}

}  // namespace kit::fltk
