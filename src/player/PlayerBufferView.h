// The buffering indicator of the player overlay: a large spinner and, under
// it, the download speed text the owner reads from the player.
#pragma once

#include "uikit/View.h"

class ActivityIndicatorView;
class Label;

class PlayerBufferView : public View {
    Q_OBJECT
public:
    static constexpr int Height = 100;

    explicit PlayerBufferView(QWidget* parent = nullptr);

    void startBuffer();
    void endBuffer();
    // Despite the name: the player's speed text, such as "12.5 KB/s"; null clears it.
    void setBufferPercent(const QString& text);

    ActivityIndicatorView* activityView() const { return m_activityView; }
    Label* percentLabel() const { return m_percentLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ActivityIndicatorView* m_activityView;
    Label* m_percentLabel;
};
