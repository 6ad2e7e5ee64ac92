// How the overlay's dark panels mark the chosen row (the playing channel and
// programme, the chosen day, quality and episode): the brand colour on a light
// plate. The brand colour alone hardly shows on the dark panels; on the plate
// it reads, and the plate stands out from the panel whatever picture lies
// below it.
#pragma once

#include "uikit/Control.h"
#include "uikit/Geometry.h"

#include <QColor>
#include <QPixmap>

namespace PanelSelection {

inline QColor plateColor() { return QColor(255, 255, 255, 230); }
inline QColor textColor() { return ThemeColor; }

// A button's look when selected (and while pressed): the plate behind the
// brand-coloured title.
inline void styleButton(Button* button)
{
    QPixmap plate(8, 8);
    plate.fill(plateColor());
    for (const int state : {int(Control::Selected), int(Control::Highlighted),
                            int(Control::Selected | Control::Highlighted)}) {
        button->setBackgroundImage(plate, state);
        button->setTitleColor(textColor(), state);
    }
}

} // namespace PanelSelection
