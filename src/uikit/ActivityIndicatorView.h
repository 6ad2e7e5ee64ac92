// A spinner: twelve spokes turning while it animates. Styles as the
// platform's: white large (37 x 37), white and gray (20 x 20).
#pragma once

#include "uikit/View.h"

class UITimer;

class ActivityIndicatorView : public View {
    Q_OBJECT
public:
    enum class Style { WhiteLarge, White, Gray };

    explicit ActivityIndicatorView(Style style = Style::White, QWidget* parent = nullptr);

    void setStyle(Style style);
    Style style() const { return m_style; }
    static QSize sizeForStyle(Style style);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // Hidden while stopped (on by default).
    void setHidesWhenStopped(bool on);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QColor m_color;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    int m_phase = 0;
    UITimer* m_timer = nullptr;
};
