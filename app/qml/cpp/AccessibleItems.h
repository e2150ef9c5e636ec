#pragma once
// How the window's items meet assistive technology. Qt Quick 6.4's own accessible item leaves
// out what a screen reader on the desktop's accessibility bus relies on, so the module installs an
// interface of its own in front of it:
// - a control that does not take input (a greyed button, a greyed menu item) is reported
//   disabled, so that it is neither "enabled" nor "sensitive";
// - a menu of the menu bar (File, Edit, Help) is a menu item of the bar, as in a Qt Widgets
//   menu bar, not a second menu bar (Qt Quick Controls 6.4 reports it as one, and Qt 6.4's
//   accessibility bridge has no role that becomes the "menu" role of the desktop's bus);
// - the menu that opens from it is named by its title (Qt Quick Controls 6.4 leaves it
//   unnamed);
// - a modal sheet is modal, and what lies behind it is neither showing nor focusable
//   (ModalScope.h);
// - a masked text field (echo mode Password, NoEcho or PasswordEchoOnEdit) keeps its accessible
//   name (Qt Quick empties it), and never gives its content away: its text, its value and the
//   text-change events carry only what the screen shows (the mask characters).
// - a control (a button, a pane) has the role its accessible attached object holds (Qt Quick
//   Controls 6.4 report the control's own role whatever QML set; they also write their own
//   into the attached object as assistive technology connects, so a control whose role differs
//   sets it back when it changes);
// - a label (a static text or a heading) gives its name through its Text interface, which Qt
//   Quick 6.4 offers it empty (it reads a text only from an editable text or a document), and
//   is focusable only where Tab reaches it (Qt Quick 6.4 reports every text focusable).
// A masked field's name is its `accessibleName` property where it has one, since Qt Quick 6.4
// no longer returns the name that QML set once the field is masked.

namespace orvanta {

// Installs the interface factory and the event filter; calling it again does nothing.
void installAccessibleItems();

} // namespace orvanta
