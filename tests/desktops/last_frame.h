// Before a window of the process's own goes on Wayland.
#pragma once

class QWidget;

namespace mouseover::desktops {

// Lets the compositor answer the last frame `window` drew, on the thread
// that runs Qt's loop. Qt 6.4 takes the answers on a thread of its own, and a
// window destroyed as one comes may abort that thread inside libwayland.
void LetTheLastFrameCome(QWidget& window);

}  // namespace mouseover::desktops
