/*
 * Turns guide dates and times into display text, and keeps a bar of day buttons in step with a
 * paged strip. Pager holds buttons and pages by QPointer, so deleted widgets read as null;
 * select() moves the strip and sets m_moving so that the scrolling it causes selects nothing until
 * a drag or the animation's end clears it.
 */
#include "player/GuideDays.h"

#include "Common/DateHelpers.h"
#include "platform/Safe.h"
#include "uikit/ViewHelpers.h"

namespace GuideDays {

QDate currentDate()
{
    return QDate::currentDate();
}

QString dayTitle(const QString& day, const QDate& today)
{
    const QDateTime date = DateHelpers::dateFromString(day, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return day;
    const int month = DateHelpers::getMonth(date);
    const int dayOfMonth = DateHelpers::getDay(date);
    if (DateHelpers::getYear(date) == today.year() && month == today.month() && dayOfMonth == today.day())
        return QStringLiteral("今天");
    return QStringLiteral("%1.%2").arg(month).arg(dayOfMonth);
}

QString beginTime(const QString& begin)
{
    // The common "HHmmss" of a valid time without a date parse (each guide
    // cell asks for one).
    if (begin.size() == 6) {
        int digits[6];
        bool plain = true;
        for (int i = 0; i < 6 && plain; ++i) {
            const char16_t c = begin.at(i).unicode();
            plain = c >= u'0' && c <= u'9';
            digits[i] = c - u'0';
        }
        // Hour below 24, minute and second tens below 6: "235959" gives "23:59" here, while
        // "240000" falls through to the date parse.
        if (plain && digits[0] * 10 + digits[1] < 24 && digits[2] < 6 && digits[4] < 6)
            return begin.left(2) + u':' + begin.mid(2, 2);
    }
    return DateHelpers::stringWithFormat(DateHelpers::dateFromString(begin, QStringLiteral("HHmmss")),
                                         QStringLiteral("HH:mm"));
}

bool isPlayable(const ProgramObject* programme)
{
    return programme && Safe::integerValue(programme->can_play) == 1;
}

Pager::Pager(ScrollView* strip)
    : m_strip(strip)
{
    // A null strip leaves the pager without scrolling; select() then only changes the buttons.
    if (strip)
        strip->setDelegate(this);
}

void Pager::setDays(const QList<Button*>& buttons, const QList<QWidget*>& pages)
{
    m_buttons.clear();
    m_pages.clear();
    for (Button* b : buttons)
        m_buttons.append(b);
    for (QWidget* p : pages)
        m_pages.append(p);
    // The old selection may not be among the new buttons, so it is dropped.
    m_selected = nullptr;
    m_moving = false;
}

void Pager::clear()
{
    for (const QPointer<Button>& b : std::as_const(m_buttons))
        UI::removeFromSuperview(b);
    for (const QPointer<QWidget>& p : std::as_const(m_pages))
        UI::removeFromSuperview(p);
    setDays({}, {});
}

Button* Pager::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index].data() : nullptr;
}

QWidget* Pager::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

int Pager::indexOf(const Button* button) const
{
    // const_cast only serves the lookup; nothing is changed through it.
    return button ? int(m_buttons.indexOf(const_cast<Button*>(button))) : -1;
}

int Pager::indexOfPage(const QWidget* page) const
{
    return page ? int(m_pages.indexOf(const_cast<QWidget*>(page))) : -1;
}

int Pager::selectedIndex() const
{
    return indexOf(m_selected);
}

void Pager::select(int index, Move move)
{
    Button* b = button(index);
    if (!b)
        return;
    if (m_selected && m_selected != b)
        m_selected->setSelected(false);
    b->setSelected(true);
    m_selected = b;
    if (move == Move::None || !m_strip)
        return;
    m_moving = true;
    // The page index times the strip width, keeping the vertical offset: index 2 in a strip 400
    // wide targets x 800.
    const QPointF target(double(index) * m_strip->width(), m_strip->contentOffset().y());
    m_strip->setContentOffset(target, move == Move::Animated);
    // A jump is done at once; an animated move stays flagged until the animation ends or a new
    // drag clears it.
    if (move == Move::Jump)
        m_moving = false;
}

void Pager::scrollViewDidScroll(ScrollView*)
{
    if (m_moving || !m_strip)
        return;
    // At width 400, x 199 gives page 0 and x 200 gives page 1.
    const int index = pageForOffset(m_strip->contentOffset().x(), m_strip->width());
    if (index == selectedIndex() || !button(index))
        return;
    // Move::None because the strip is already where the user dragged it.
    select(index, Move::None);
    if (onSwipe)
        onSwipe(index);
}

} // namespace GuideDays
