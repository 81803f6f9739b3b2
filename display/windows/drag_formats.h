#pragma once
// What the plot windows drag to each other: a cursor label of a log window, the
// waveform window's plot, a callout slot's plot. The data is the control's index.
#include <QString>

namespace display {

inline const QString kCursorLabelMime = QStringLiteral("application/x-ryn-lblxy");
inline const QString kWavePlotMime = QStringLiteral("application/x-ryn-picwav");
inline const QString kSlotPlotMime = QStringLiteral("application/x-ryn-picwave");

// Shift state of keyboard modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);
// The key code of a key event as the plot handlers take it (0 for keys they ignore).
int plotKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace display
