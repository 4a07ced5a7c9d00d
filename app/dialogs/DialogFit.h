// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;
class QSize;

namespace krv {

// Room for the title bar and the frame the window system puts around a window, which a window
// must leave free when it sizes itself to the screen before it is shown.
inline constexpr int kFrameAllowanceWidth = 16;
inline constexpr int kFrameAllowanceHeight = 40;

// Makes a dialog that sizes itself by its layout fit for any screen: wide enough to show its
// whole title, and on a small or highly scaled screen its font and pictures shrink until the
// dialog fits the screen's free area. Call once its controls are in place.
void FitDialog(QDialog& dialog);

// The same for a dialog that has already given itself a size (Qt's file dialog sizes itself when
// it is made, or takes the size of its last use): that size is brought within the screen too.
void FitSizedDialog(QDialog& dialog);

}  // namespace krv
