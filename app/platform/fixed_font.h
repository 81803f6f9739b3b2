#pragma once
// The fixed-pitch face of the windows whose numbers or padded columns must line
// up. The system's "monospace" alias is not to be trusted: on many desktops it
// resolves to a face that Qt does not treat as fixed-pitch, or to a
// proportional one. DejaVu Sans Mono is installed with the program; where it
// is missing, the hints make the font matcher take another fixed-pitch face.

#include <QFont>
#include <QString>

namespace app {

inline QFont fixedPitchFont() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

}  // namespace app
