// A plain widget that shows the engine's latest picture over its whole
// rectangle (black before the first one). Pictures come at the widget's size
// in device pixels and are copied as they are; one of another size (while a
// resize is on its way to the renderer) is stretched. Only the part a paint
// asks for is drawn. No native window, so sibling widgets drawn above it stay
// on top.
#pragma once

#include <QImage>
#include <QWidget>

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    // A new picture, painted at the next paint.
    void setFrame(const QImage& frame);
    // Drops the picture: black until the next one.
    void clear();
    QImage frame() const { return m_frame; }
    // Pictures painted so far, each counted at its first paint.
    int paintedFrames() const { return m_paintedFrames; }

signals:
    // The size or the visibility changed.
    void displayChanged();
    // After the first paint of a picture.
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_frame;
    bool m_framePainted = true;
    int m_paintedFrames = 0;
};
