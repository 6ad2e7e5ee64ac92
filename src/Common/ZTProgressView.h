// A two-colour progress bar: the track over the whole width, the progress part
// over the left fraction. The value is not clamped.
#pragma once

#include "uikit/View.h"

class ZTProgressView : public View {
    Q_OBJECT
public:
    explicit ZTProgressView(QWidget* parent = nullptr);

    float progress() const { return m_progress; }
    void setProgress(float progress);
    // Animated: a full sweep from 0 to 1 takes 0.25 s; the value is stored at the end.
    void setProgress(float progress, bool animated);

    QColor progressTintColor() const { return m_progressTint; }
    void setProgressTintColor(const QColor& color);
    QColor trackTintColor() const { return m_trackTint; }
    void setTrackTintColor(const QColor& color);

    QWidget* progressPart() const { return m_progressView; }
    QWidget* trackPart() const { return m_trackView; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QRect progressFrame(float progress) const;
    float m_progress = 0;
    QColor m_progressTint = QColor(0, 0, 255);
    QColor m_trackTint = Qt::white;
    View* m_trackView = nullptr;
    View* m_progressView = nullptr;
    quint64 m_token = 0;
};
