#pragma once

class QAbstractButton;
class QString;
class QWidget;

// What a screen reader is told of a button the app draws itself, and what the button's action
// does there: what a click does, so a change made through a screen reader or voice control is
// kept as a click's is. Given before anything of the button is told, its text first among them:
// from then on what a screen reader asks of it is answered here.
namespace AccessibleControls {

// One choice among several: read as a radio button, checked while it is the one chosen.
void oneOfSeveral(QAbstractButton* button);
// A choice that is on or off by itself: read as a check box.
void onOrOff(QAbstractButton* button);
// Read as a link to where it leads.
void link(QAbstractButton* button);
// For one of several that a click never leaves pressed: whether it is the one chosen, told to a
// screen reader as its checked state, and as a change of it when it changes.
void setChosen(QAbstractButton* button, bool chosen);

// A widget's name and description as a screen reader reads them, told only where they change:
// Qt tells each setting as a change, the same words too, and a screen reader hears every one.
void setName(QWidget* widget, const QString& name);
void setDescription(QWidget* widget, const QString& description);

// From now on every window of the app reads as a window to a screen reader, as its dialogs read
// as dialogs, never as a filler.
void install();

} // namespace AccessibleControls
