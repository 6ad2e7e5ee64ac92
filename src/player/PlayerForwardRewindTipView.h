// The seek tip in the middle of the player overlay while a horizontal pan
// seeks: a forward or rewind icon over the target time and the total time.
#pragma once

#include "uikit/View.h"

class ImageView;
class Label;

class PlayerForwardRewindTipView : public View {
    Q_OBJECT
public:
    static constexpr int Width = 182;
    static constexpr int Height = 91;

    explicit PlayerForwardRewindTipView(QWidget* parent = nullptr);

    void forward();
    void rewind();
    bool isForward() const { return m_forward; }
    // The bottom bar's two time texts: "current" on the left, "/total" on the right.
    void setCurrent(const QString& current, const QString& total);

    ImageView* iconView() const { return m_forwardOrRewindImgView; }
    Label* currentLabel() const { return m_currentLabel; }
    Label* totalLabel() const { return m_totalLabel; }

private:
    ImageView* m_forwardOrRewindImgView;
    Label* m_currentLabel;
    Label* m_totalLabel;
    bool m_forward = true;
};
