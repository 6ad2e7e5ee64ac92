// The loading overlay: a rounded dark box with a large white spinner and, when
// given, a bold white title (spinner above the title, or left of it). It stays
// centred in its superview.
#pragma once

#include "uikit/View.h"

class ActivityIndicatorView;
class Label;

class LoadingView : public View {
    Q_OBJECT
public:
    // title may be empty (spinner only); imagePosition 1 = spinner above the
    // title, 2 = left of it; 0 and anything above 2 count as 1.
    explicit LoadingView(const QString& title = QString(), int imagePosition = 1, QWidget* parent = nullptr);

    void show();
    void hidden();
    void layoutImageAndText();

    bool isShow() const { return m_isShow; }
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }

    ActivityIndicatorView* activityIndicatorView() const { return m_indicator; }
    Label* textLabel() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void centreInSuperview();

    ActivityIndicatorView* m_indicator = nullptr;
    Label* m_label = nullptr;
    bool m_isShow = false;
    int m_imagePosition = 1;
    double m_animationDuration = 0.5;
};
