// A plain widget that shows the engine's latest picture stretched over its
// whole rectangle (black before the first one). No native window, so sibling
// widgets drawn above it stay on top.
#pragma once

#include <QImage>
#include <QWidget>

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    void setFrame(const QImage& frame);
    QImage frame() const { return m_frame; }
    // Pictures painted so far (a picture repainted counts again).
    int paintedFrames() const { return m_paintedFrames; }

signals:
    void resized();
    // After a paint that drew a picture.
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_frame;
    int m_paintedFrames = 0;
};
