/*
 * Draws a progress bar as two child views: a track that fills the whole view, and a progress view
 * whose width is the stored fraction of the view's width. The plain setProgress stops any running
 * animation and sets the frame at once. The animated setProgress runs a frame animation and
 * records the value only when that animation finishes. A token counter makes the latest call win,
 * and resizes recompute both frames from the stored value.
 */
#include "Common/ZTProgressView.h"

#include "uikit/Animation.h"
#include "uikit/Geometry.h"

#include <QPointer>
#include <cmath>

ZTProgressView::ZTProgressView(QWidget* parent)
    : View(parent)
{
    m_trackView = new View(this);
    m_trackView->setBackgroundColor(m_trackTint);
    m_progressView = new View(this);
    m_progressView->setBackgroundColor(m_progressTint);
    // These frames use the size at construction; resizeEvent redoes them each time the size
    // changes.
    m_trackView->setGeometry(0, 0, width(), height());
    m_progressView->setGeometry(0, 0, 0, height());
}

QRect ZTProgressView::progressFrame(float progress) const
{
    // The width is progress times the view width, so 0.4 on a 300-wide bar gives 120; values
    // outside 0..1 give a frame shorter than zero or wider than the track.
    return UI::fromFrame(0, 0, double(progress) * width(), height());
}

void ZTProgressView::setProgress(float progress)
{
    // Bumping the token makes any pending animated completion see a mismatch and leave m_progress
    // alone.
    ++m_token;
    Animation::stopAll(m_progressView);
    m_progress = progress;
    m_progressView->setGeometry(progressFrame(progress));
}

void ZTProgressView::setProgress(float progress, bool animated)
{
    if (!animated) {
        setProgress(progress);
        return;
    }
    const quint64 token = ++m_token;
    // The duration scales with the distance: going from 0.2 to 0.6 takes 0.4 * 0.25 = 0.1 s.
    const double seconds = std::fabs(double(progress) - double(m_progress)) * 0.25;
    QPointer<ZTProgressView> self(this);
    Animation::Group(seconds).frame(m_progressView, progressFrame(progress)).start([self, token, progress](bool) {
        // The QPointer covers deletion before the animation ends, and the token check drops an
        // animation overtaken by a later call. Until this runs, progress() still returns the old
        // value.
        if (self && self->m_token == token)
            self->m_progress = progress;
    });
}

void ZTProgressView::setProgressTintColor(const QColor& color)
{
    m_progressTint = color;
    m_progressView->setBackgroundColor(color);
}

void ZTProgressView::setTrackTintColor(const QColor& color)
{
    m_trackTint = color;
    m_trackView->setBackgroundColor(color);
}

void ZTProgressView::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    m_trackView->setGeometry(0, 0, width(), height());
    // The stored value is used, which during an animated change is still the old one.
    m_progressView->setGeometry(progressFrame(m_progress));
}
