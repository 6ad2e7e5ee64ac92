/*
 * Shows a dark rounded box over a parent view, holding a spinner, a custom view and/or one line of
 * text, and fades it in and out. Every setter that changes size or mode calls relayout, which
 * covers the whole parent, centres the box and places the spinner, custom view and label inside
 * it. show and hide share a counter, m_hideToken: each call bumps it, and delayed or animated work
 * only finishes if the counter still holds its own value, so the latest call wins. done ends every
 * hide, then removes or hides the widget and runs completionBlock.
 */
#include "uikit/ProgressHUD.h"

#include "uikit/ActivityIndicatorView.h"
#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/Font.h"
#include "uikit/ViewHelpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

ProgressHUD::ProgressHUD(QWidget* view)
    : View(view)
    , m_font(Font::boldSystem(16))
{
    setObjectName(QStringLiteral("ProgressHUD"));
    UI::setActsAsControl(this, true);
    // Owned through Qt parenting; relayout decides whether it is visible and spinning.
    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, this);
    if (view) {
        setGeometry(view->rect());
        // Watching the parent's resize events lets eventFilter keep the overlay covering the whole
        // view.
        view->installEventFilter(this);
    }
    // Starts fully transparent, so show can fade it in from zero.
    UI::setAlpha(this, 0.0);
}

ProgressHUD* ProgressHUD::showHUDAddedTo(QWidget* view, bool animated)
{
    auto* hud = new ProgressHUD(view);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(animated);
    return hud;
}

QList<ProgressHUD*> ProgressHUD::allHUDsForView(QWidget* view)
{
    QList<ProgressHUD*> out;
    if (!view)
        return out;
    // Only direct children are found; overlays nested deeper inside subviews are not returned.
    for (QObject* child : view->children())
        if (auto* hud = qobject_cast<ProgressHUD*>(child))
            out.append(hud);
    return out;
}

int ProgressHUD::hideAllHUDsForView(QWidget* view, bool animated)
{
    const auto huds = allHUDsForView(view);
    for (ProgressHUD* hud : huds) {
        // Forced on so each hidden overlay leaves the view instead of lingering invisibly.
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
    }
    return int(huds.size());
}

void ProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    relayout();
}

void ProgressHUD::setLabelText(const QString& text)
{
    m_text = text;
    relayout();
}

void ProgressHUD::setLabelFont(const QFont& font)
{
    m_font = font;
    relayout();
}

void ProgressHUD::setMargin(double margin)
{
    m_margin = margin;
    relayout();
}

void ProgressHUD::setCornerRadiusValue(double radius)
{
    m_radius = radius;
    update();
}

void ProgressHUD::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void ProgressHUD::setCustomView(QWidget* view)
{
    // The previous custom view is freed only if it is a different widget, so setting the same view
    // again keeps it.
    if (m_custom && m_custom != view)
        m_custom->deleteLater();
    m_custom = view;
    if (view)
        view->setParent(this);
    relayout();
}

QRect ProgressHUD::boxRect() const
{
    return m_box;
}

QString ProgressHUD::displayedText() const
{
    if (m_text.isEmpty())
        return QString();
    // The text is cut with an ellipsis to the label width that relayout worked out.
    return QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, std::max(0, m_labelRect.width()));
}

void ProgressHUD::relayout()
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    const QFontMetrics fm(m_font);
    // Caps the text width to the overlay width less four margins. For example, a width of 320 with
    // a margin of 20 allows 240.
    const double maxWidth = std::max(0.0, width() - 4 * m_margin);
    const int textW = m_text.isEmpty() ? 0 : std::min(fm.horizontalAdvance(m_text), int(maxWidth));
    // In Text mode an empty text still reserves one line of height. In the other modes an empty
    // text takes none.
    const int textH = m_text.isEmpty() && m_mode == Mode::Text ? fm.height() : (m_text.isEmpty() ? 0 : fm.height());
    QSize top(0, 0);
    if (m_mode == Mode::Indeterminate)
        top = m_indicator->size();
    else if (m_mode == Mode::CustomView && m_custom)
        top = m_custom->size();
    // Example: a 40×40 spinner, text 100 wide and 20 high, and a margin of 20 give padding 4,
    // content 100×64 and a 140×104 box. In a 320×480 overlay that box sits at (90,188).
    const int padding = (top.height() > 0 && textH > 0) ? 4 : 0;
    const int contentW = std::max(top.width(), textW);
    const int contentH = top.height() + padding + textH;
    const int boxW = int(contentW + 2 * m_margin);
    const int boxH = int(contentH + 2 * m_margin);
    m_box = QRect((width() - boxW) / 2, (height() - boxH) / 2, boxW, boxH);
    const int y0 = m_box.y() + int(m_margin);
    m_indicator->setVisible(m_mode == Mode::Indeterminate);
    if (m_mode == Mode::Indeterminate) {
        m_indicator->move(m_box.x() + (boxW - top.width()) / 2, y0);
        m_indicator->startAnimating();
    } else {
        m_indicator->stopAnimating();
    }
    if (m_custom) {
        m_custom->setVisible(m_mode == Mode::CustomView);
        m_custom->move(m_box.x() + (boxW - top.width()) / 2, y0);
    }
    // Continuing that example, the label starts at y 208+40+4 = 252, centred in the box's width.
    m_labelRect = QRect(m_box.x() + (boxW - textW) / 2, y0 + top.height() + padding, textW, textH);
    update();
}

void ProgressHUD::show(bool animated)
{
    // Bumping the counter cancels any pending delayed or animated hide.
    m_hiding = false;
    ++m_hideToken;
    relayout();
    QWidget::show();
    raise();
    if (animated)
        Animation::animateAlpha(this, 1.0, FadeDuration);
    else
        UI::setAlpha(this, 1.0);
    // Whether it takes touches is the caller's choice (setUserInteractionEnabled).
}

void ProgressHUD::hide(bool animated)
{
    // A later show or hide changes the counter, so this fade's completion then skips done.
    const quint64 token = ++m_hideToken;
    m_hiding = true;
    if (!animated) {
        UI::setAlpha(this, 0.0);
        done();
        return;
    }
    // QPointer guards the completion in case the overlay is deleted before the fade ends.
    QPointer<ProgressHUD> self(this);
    Animation::Group(FadeDuration).alpha(this, 0.0).start([self, token](bool) {
        if (self && self->m_hideToken == token)
            self->done();
    });
}

void ProgressHUD::hide(bool animated, double afterDelaySeconds)
{
    // Bumped at scheduling time, so a show or another hide during the delay voids this one.
    // hide(animated) then bumps it again.
    const quint64 token = ++m_hideToken;
    UITimer::singleShot(afterDelaySeconds, this, [this, animated, token] {
        if (m_hideToken == token)
            hide(animated);
    });
}

void ProgressHUD::done()
{
    m_indicator->stopAnimating();
    // Read before the overlay leaves its view, so the call does not depend on its members
    // afterwards.
    auto completion = completionBlock;
    if (m_removeOnHide)
        UI::removeFromSuperview(this);
    else
        QWidget::hide();
    if (completion)
        completion();
}

bool ProgressHUD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return View::eventFilter(watched, event);
}

void ProgressHUD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(0, 0, 0);
    fill.setAlphaF(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(m_box), m_radius, m_radius);
    if (!m_text.isEmpty()) {
        p.setFont(m_font);
        p.setPen(Qt::white);
        p.drawText(m_labelRect, Qt::AlignCenter | Qt::TextSingleLine, displayedText());
    }
}

void ProgressHUD::mousePressEvent(QMouseEvent* e)
{
    // Accepting the press keeps it from reaching the parent view below.
    e->accept();
}
