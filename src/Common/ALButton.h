// A button whose touch area reaches 10 points beyond its frame on every side
// (within its superview, which must itself take the touch). A hidden button
// takes no touches.
#pragma once

#include "uikit/Control.h"

class ALButton : public Button {
    Q_OBJECT
public:
    static constexpr int TouchMargin = 10;

    explicit ALButton(QWidget* parent = nullptr);

    bool pointInside(const QPoint& p) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    void watchParent();
    QWidget* m_watched = nullptr;
};
