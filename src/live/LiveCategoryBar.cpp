/*
 * Lays out one button per category name side by side in a horizontally scrolling bar, making
 * buttons only for indices near the visible area. Setting the names discards every button and the
 * chosen mark, sizes the content from the count, and makes the buttons in view. Scrolling and
 * resizing make more as they come near, and buttonWithTag makes any single one on demand. The
 * index-to-button map is the one record of what exists, so no index is made twice.
 */
#include "live/LiveCategoryBar.h"

#include "screenkit/LiveLogic.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QFontMetricsF>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {
// The system font of 18 points, shrunk until the title fits the button.
QFont fittingFont(const QString& title, double width)
{
    QFont font = Font::system(LiveCategoryBar::TitleFontSize);
    // Six points of the width are left as padding. The size shrinks by half points and never goes
    // below 9: 18, 17.5, 17 … until the title fits or 9 is reached.
    const double room = width - 6;
    while (font.pointSizeF() > 9 && QFontMetricsF(font).horizontalAdvance(title) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}
} // namespace

LiveCategoryBar::LiveCategoryBar(QWidget* parent)
    : ScrollView(parent)
{
    setObjectName(QStringLiteral("live_titleScroll"));
    setBackgroundColor(ThemeColor);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBounces(false);
}

void LiveCategoryBar::setCategoryNames(const QStringList& names)
{
    for (Button* b : std::as_const(m_buttons))
        UI::removeFromSuperview(b);
    m_buttons.clear();
    m_chosen = nullptr;
    m_names = names;
    const double width = LiveLogic::categoryBarContentWidth(int(names.size()), LiveLogic::PanelWidth);
    setContentSize(QSize(UI::roundEdge(width), UI::roundEdge(LiveLogic::CategoryBarHeight)));
    makeButtonsInView();
}

Button* LiveCategoryBar::buttonWithTag(int tag)
{
    // Tags map back to indices, for example CategoryTagBase + 3 gives 3. Negative or past-the-end
    // indices give null.
    const int index = tag - LiveLogic::CategoryTagBase;
    if (index < 0 || index >= m_names.size())
        return nullptr;
    if (Button* made = m_buttons.value(index))
        return made;
    return makeButton(index);
}

void LiveCategoryBar::contentOffsetDidChange()
{
    makeButtonsInView();
}

void LiveCategoryBar::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    makeButtonsInView();
}

bool LiveCategoryBar::touchesShouldCancelInContentView(QWidget*) const
{
    return true;
}

void LiveCategoryBar::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const QPoint delta = pixels.isNull() ? angle : pixels;
    // Mostly sideways movement passes through unchanged. Mostly vertical movement is turned by
    // swapping x and y in both deltas, so a vertical wheel step scrolls sideways.
    if (std::abs(delta.y()) <= std::abs(delta.x())) {
        ScrollView::wheelEvent(event);
        return;
    }
    const auto sideways = [](const QPoint& p) { return QPoint(p.y(), p.x()); };
    QWheelEvent turned(event->position(), event->globalPosition(), sideways(pixels), sideways(angle),
                       event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source(),
                       event->pointingDevice());
    ScrollView::wheelEvent(&turned);
    // The turned event's acceptance is copied back so that propagation follows it.
    event->setAccepted(turned.isAccepted());
}

void LiveCategoryBar::makeButtonsInView()
{
    // The buttons in view and a bar's width either side.
    const double x = contentOffset().x();
    // Makes indices from one bar width left of the offset to two bar widths right. For example,
    // offset 140 on a 348-wide bar with 69.6-wide buttons gives first max(0, int(−2.99)) = 0 and
    // last int(836/69.6) = 12, capped at count − 1.
    const int first = std::max(0, int((x - width()) / LiveLogic::CategoryButtonWidth));
    const int last = std::min(int(m_names.size()) - 1, int((x + 2.0 * width()) / LiveLogic::CategoryButtonWidth));
    for (int i = first; i <= last; ++i)
        if (!m_buttons.contains(i))
            makeButton(i);
}

Button* LiveCategoryBar::makeButton(int i)
{
    // Created without a parent; addSubview gives it one.
    auto* button = new Button;
    UI::setTag(button, LiveLogic::CategoryTagBase + i);
    button->setTitle(m_names[i]);
    button->setTitleFont(fittingFont(m_names[i], LiveLogic::CategoryButtonWidth));
    button->setTitleColor(Qt::white, Control::Normal);
    button->setTitleColor(ThemeColor, Control::Highlighted);
    button->setTitleColor(ThemeColor, Control::Selected);
    button->setTitleColor(ThemeColor, Control::Selected | Control::Highlighted);
    button->setBackgroundColor(ThemeColor);
    addSubview(button);
    UI::setFrame(button, LiveLogic::CategoryButtonWidth * i, 0, LiveLogic::CategoryButtonWidth,
                 LiveLogic::CategoryBarHeight);
    button->show();
    connect(button, &Control::touchUpInside, this, [this, button] { emit categoryButtonTapped(button); });
    // Recorded by index, so makeButtonsInView and buttonWithTag never make it again.
    m_buttons.insert(i, button);
    return button;
}

void LiveCategoryBar::markChosen(Button* button)
{
    // The previous choice is held through a QPointer, so a deleted button reads as null and is
    // skipped.
    if (m_chosen) {
        m_chosen->setBackgroundColor(ThemeColor);
        m_chosen->setSelected(false);
    }
    m_chosen = button;
    if (button) {
        button->setSelected(true);
        button->setBackgroundColor(Qt::white);
    }
}
