// A plain widget that shows the engine's latest picture over its whole
// rectangle (black before the first one). Pictures come at the widget's size
// in device pixels and are copied as they are; one of another size (while a
// resize is on its way to the renderer) is stretched. Only the part a paint
// asks for is drawn. No native window, so sibling widgets drawn above it stay
// on top. While an opaque widget above it hides all of it (the start-up
// advertisement), a new picture is kept but not painted; it is painted with
// whatever uncovers the surface.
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
    // Whether opaque widgets above it hide the whole surface.
    bool isCovered() const;

signals:
    // The size or the visibility changed.
    void displayChanged();
    // After the first paint of a picture.
    void framePainted();
    // Once per new picture, as it is in place: painted, or kept under a cover
    // that hides the whole surface (and painted as soon as some of it shows).
    void frameInPlace();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_frame;
    bool m_framePainted = true;
    bool m_frameKept = false; // covered when it came: frameInPlace() was sent then
    int m_paintedFrames = 0;
};
