#include "player/GuideDays.h"

#include "Common/DateHelpers.h"
#include "Common/Safe.h"

#include <cmath>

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
    return DateHelpers::stringWithFormat(DateHelpers::dateFromString(begin, QStringLiteral("HHmmss")),
                                         QStringLiteral("HH:mm"));
}

bool isPlayable(const ProgramObject* programme)
{
    return programme && Safe::integerValue(programme->can_play) == 1;
}

int pageForOffset(double offsetX, double pageWidth)
{
    if (pageWidth <= 0)
        return 0;
    return int(std::floor((offsetX - pageWidth / 2) / pageWidth)) + 1;
}

void Pager::setButtons(const QList<Button*>& buttons)
{
    m_buttons.clear();
    for (Button* b : buttons)
        m_buttons.append(b);
    m_selected = nullptr;
    m_moving = false;
}

Button* Pager::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index].data() : nullptr;
}

int Pager::indexOf(const Button* button) const
{
    if (!button)
        return -1;
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == button)
            return int(i);
    return -1;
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
    const QPointF target(double(index) * m_strip->width(), m_strip->contentOffset().y());
    m_strip->setContentOffset(target, move == Move::Animated);
    if (move == Move::Jump)
        m_moving = false;
}

std::optional<int> Pager::didScroll()
{
    if (m_moving || !m_strip)
        return std::nullopt;
    const int page = pageForOffset(m_strip->contentOffset().x(), m_strip->width());
    if (page == selectedIndex() || !button(page))
        return std::nullopt;
    select(page, Move::None);
    return page;
}

} // namespace GuideDays
