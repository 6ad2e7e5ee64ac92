/*
 * Builds a dark rounded overlay with a spinner and an optional title, sized to its contents when
 * shown and kept centred by filtering its parent's resize events. show lays the box out, starts
 * the spinner and centres it; hidden stops the spinner, drops the filter and takes the view out of
 * its parent. Presses on the box are swallowed.
 */
#include "Common/LoadingView.h"

#include "uikit/ActivityIndicatorView.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"

#include <QEvent>
#include <QMouseEvent>

LoadingView::LoadingView(const QString& title, int imagePosition, QWidget* parent)
    : View(parent)
{
    setObjectName(QStringLiteral("LoadingView"));
    setGeometry(0, 0, 100, 100);
    setBackgroundColor(QColor(0, 0, 0, 178));
    setCornerRadius(8);
    UI::setActsAsControl(this, true);
    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, this);
    // A null title makes no label at all; an empty but non-null one makes a label, which show then
    // treats as spinner only.
    if (!title.isNull()) {
        m_label = new Label(title, this);
        m_label->setFont(Font::boldSystem(18));
        m_label->setTextColor(Qt::white);
        m_label->setTextAlignment(Qt::AlignHCenter);
        m_label->setGeometry(0, 0, 100, 30);
        m_label->sizeToFit();
    }
    // Values above 2 become 0, and setImagePosition turns 0 into 1; negative values pass through
    // and lay out as spinner above the title.
    setImagePosition(imagePosition > 2 ? 0 : imagePosition);
    // The filter is installed here, so centring follows the parent from the start; a view built
    // without a parent is never re-centred on resize.
    if (parent)
        parent->installEventFilter(this);
}

void LoadingView::setImagePosition(int position)
{
    m_imagePosition = position == 0 ? 1 : position;
}

void LoadingView::layoutImageAndText()
{
    if (!m_label)
        return;
    const double wi = m_indicator->width();
    const double hi = m_indicator->height();
    const double wt = m_label->width();
    const double ht = m_label->height();
    if (m_imagePosition == 2) {
        // Side by side: a 37×37 spinner and an 80×22 title give a box 53 high and 162 wide, with
        // the spinner 15 from the left edge and the title 15 from the right.
        const double H = std::max(hi, ht) + 16;
        const double W = wi + wt + 45;
        setGeometry(UI::fromFrame(0, 0, W, H));
        UI::setFrame(m_indicator, 15, (H - hi) / 2, wi, hi);
        UI::setFrame(m_label, W - 15 - wt, (H - ht) / 2, wt, ht);
        return;
    }
    double W = std::max(wi, wt) + 30;
    const double H = hi + ht + 24;
    // The stacked box is widened to at least its height, so a short title still gives a square.
    if (W < H)
        W = H;
    setGeometry(UI::fromFrame(0, 0, W, H));
    UI::setFrame(m_indicator, W / 2 - wi / 2, 8, wi, hi);
    UI::setFrame(m_label, W / 2 - wt / 2, H - 8 - ht, wt, ht);
}

void LoadingView::show()
{
    // A second show while already shown is ignored, so layout and centring are not redone.
    if (m_isShow)
        return;
    if (m_label && !m_label->text().isEmpty()) {
        layoutImageAndText();
    } else {
        // Spinner only: a square at least 50 on a side, with the spinner at its centre.
        const double side = std::max({m_indicator->width() + 30.0, m_indicator->height() + 16.0, 50.0});
        setGeometry(UI::fromFrame(0, 0, side, side));
        UI::setCenter(m_indicator, side / 2, side / 2);
    }
    m_indicator->startAnimating();
    centreInSuperview();
    QWidget::show();
    m_isShow = true;
}

void LoadingView::hidden()
{
    if (!m_isShow)
        return;
    m_indicator->stopAnimating();
    // The filter is removed before the view leaves its parent, while parentWidget still names the
    // watched widget.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    UI::removeFromSuperview(this);
    m_isShow = false;
}

void LoadingView::centreInSuperview()
{
    if (QWidget* s = parentWidget())
        UI::setCenter(this, s->width() / 2.0, s->height() / 2.0);
}

bool LoadingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        centreInSuperview();
    return View::eventFilter(watched, event);
}

void LoadingView::mousePressEvent(QMouseEvent* e)
{
    // Accepting the press stops it from passing on to the widgets under the overlay.
    e->accept();
}
