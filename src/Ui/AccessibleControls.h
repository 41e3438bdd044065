#pragma once

class QAbstractButton;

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

} // namespace AccessibleControls
