// The page dialogs a web tab shows inside itself, as the tests see them.
#pragma once

#include "uikit/Label.h"

#include <QList>
#include <QWidget>

inline QList<QWidget*> shownPageDialogs(const QWidget* tabView)
{
    QList<QWidget*> shown;
    for (QWidget* w : tabView->findChildren<QWidget*>(QStringLiteral("pageDialog")))
        if (w->isVisible())
            shown << w;
    return shown;
}

// The text of the one dialog shown; empty when none or several show.
inline QString shownPageDialogText(const QWidget* tabView)
{
    const QList<QWidget*> shown = shownPageDialogs(tabView);
    auto* label = shown.size() == 1 ? shown[0]->findChild<Label*>(QStringLiteral("pageDialogMessage")) : nullptr;
    return label ? label->text() : QString();
}
