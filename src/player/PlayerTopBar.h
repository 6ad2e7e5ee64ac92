// The player overlay's top bar: the title of what plays and, added by the
// overlay, its panel buttons. Shown only in full screen.
#pragma once

#include "uikit/View.h"

class Label;

class PlayerTopBar : public View {
    Q_OBJECT
public:
    static constexpr int Height = 70;

    explicit PlayerTopBar(QWidget* parent = nullptr);

    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool full) { m_isFullScreen = full; }

    void setTitle(const QString& title);
    QString title() const;
    Label* titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Label* m_titleLabel;
    bool m_isFullScreen = false;
};
