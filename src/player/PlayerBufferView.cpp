/*
 * Shows and hides the buffering indicator as one unit: startBuffer shows the view, starts the
 * spinner and shows the label, and endBuffer undoes each of those steps. On each resize the
 * spinner is centred 10 points above the middle and the 30-point label is placed 10 points below
 * it.
 */
#include "player/PlayerBufferView.h"

#include "uikit/ActivityIndicatorView.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"

PlayerBufferView::PlayerBufferView(QWidget* parent)
    : View(parent)
{
    m_activityView = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, this);
    m_activityView->setHidesWhenStopped(true);
    m_percentLabel = new Label(this);
    m_percentLabel->setTextColor(Qt::white);
    m_percentLabel->setFont(Font::system(18));
    m_percentLabel->setTextAlignment(Qt::AlignHCenter);
    // Starts hidden until startBuffer shows it.
    hide();
}

void PlayerBufferView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    UI::setCenter(m_activityView, width() / 2.0, height() / 2.0 - 10);
    UI::setFrame(m_percentLabel, 0, height() / 2.0 + 10, width(), 30);
}

void PlayerBufferView::startBuffer()
{
    show();
    m_activityView->startAnimating();
    m_activityView->show();
    m_percentLabel->show();
}

void PlayerBufferView::endBuffer()
{
    hide();
    m_activityView->stopAnimating();
    m_activityView->hide();
    m_percentLabel->hide();
}

void PlayerBufferView::setBufferPercent(const QString& text)
{
    m_percentLabel->setText(text);
}
