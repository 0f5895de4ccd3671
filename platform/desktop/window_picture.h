// Stand-in: what a window shows, as text — the desktop's record of a window
// (WindowShown), the steps "read" and "picture", and the host shell's
// terminal show it.
#pragma once

#include <string>

class TComponent;
class TCustomForm;

namespace kst::desktop {

// What the control shows: its text; a check box or radio button "1"/"0"; a
// status bar its SimpleText; a date picker its date; a radio group its
// chosen item; a list view its rows, one per line, cells joined by "|"; a
// menu item its caption; "" for a component that shows nothing.
std::string ShownValue(const TComponent& component);

// The text picture of a window: its caption, then each control under its
// parent, indented, with its class, name and what it shows.
std::string WindowPicture(const TCustomForm& form);

}  // namespace kst::desktop
