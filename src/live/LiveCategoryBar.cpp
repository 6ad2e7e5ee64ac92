#include "live/LiveCategoryBar.h"

#include "live/LiveLogic.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QFontMetricsF>

namespace {
// The system font of 18 points, shrunk until the title fits the button.
QFont fittingFont(const QString& title, double width)
{
    QFont font = Font::system(LiveCategoryBar::TitleFontSize);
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
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new Button;
        UI::setTag(button, LiveLogic::CategoryTagBase + i);
        button->setTitle(names[i]);
        button->setTitleFont(fittingFont(names[i], LiveLogic::CategoryButtonWidth));
        button->setTitleColor(Qt::white, Control::Normal);
        button->setTitleColor(ThemeColor, Control::Highlighted);
        button->setTitleColor(ThemeColor, Control::Selected);
        button->setTitleColor(ThemeColor, Control::Selected | Control::Highlighted);
        button->setBackgroundColor(ThemeColor);
        addSubview(button);
        UI::setFrame(button, LiveLogic::CategoryButtonWidth * i, 0, LiveLogic::CategoryButtonWidth,
                     LiveLogic::CategoryBarHeight);
        button->show();
        QPointer<LiveCategoryBar> self(this);
        QPointer<Button> tapped(button);
        connect(button, &Control::touchUpInside, this, [self, tapped] {
            if (self && tapped)
                emit self->categoryButtonTapped(tapped);
        });
        m_buttons.append(button);
    }
    const double width = LiveLogic::categoryBarContentWidth(int(names.size()), LiveLogic::PanelWidth);
    setContentSize(QSize(UI::roundEdge(width), UI::roundEdge(LiveLogic::CategoryBarHeight)));
}

Button* LiveCategoryBar::buttonWithTag(int tag) const
{
    for (Button* b : m_buttons)
        if (UI::tag(b) == tag)
            return b;
    return nullptr;
}

void LiveCategoryBar::markChosen(Button* button)
{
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
