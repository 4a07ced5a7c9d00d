#pragma once

class QDialog;

namespace krv {

// Makes a dialog that sizes itself by its layout fit for any screen: wide enough to show its
// whole title, and on a small or highly scaled screen its font and pictures shrink until the
// dialog fits the screen's free area. Call once its controls are in place.
void FitDialog(QDialog& dialog);

}  // namespace krv
