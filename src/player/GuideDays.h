// What the panels that show a programme guide by day have in common: the day
// buttons' titles, the start times, playability, looking a record up by
// identity, and the pager that keeps a bar of day buttons and a paged strip of
// days in step.
#pragma once

#include "model/ProgramObject.h"
#include "uikit/Control.h"
#include "uikit/ScrollView.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace GuideDays {

// Today's date as a panel sees it (the local date unless a test sets another).
using TodaySource = std::function<QDate()>;
QDate currentDate();

// "今天" when day ("yyyyMMdd") falls on today, else month and day of month
// without leading zeros ("6.3"). A day that does not parse keeps its text.
QString dayTitle(const QString& day, const QDate& today);

// A start time "HHmmss" as "HH:mm"; "" when it does not parse.
QString beginTime(const QString& begin);

// Whether the programme can be played back (can_play reads as the integer 1).
bool isPlayable(const ProgramObject* programme);

// The position of that very record in the list; none for a record the list
// does not hold (a null one included).
template <class T>
std::optional<int> indexOfRecord(const QList<std::shared_ptr<T>>& list, const std::shared_ptr<T>& record)
{
    if (!record)
        return std::nullopt;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i] == record)
            return int(i);
    return std::nullopt;
}

// The page of a horizontally paged strip at offset x: the next page counts
// once the strip has moved past half a page.
int pageForOffset(double offsetX, double pageWidth);

// One selected day button among a bar's, and a paged strip with one page per
// day. Selecting a day can move the strip to its page; while that move runs the
// strip's scrolling selects nothing. When the user drags the strip, the day
// whose page shows past half becomes the selected one.
class Pager {
public:
    enum class Move { None, Jump, Animated };

    explicit Pager(ScrollView* strip)
        : m_strip(strip)
    {
    }

    // New buttons, in day order; none selected.
    void setButtons(const QList<Button*>& buttons);
    int count() const { return int(m_buttons.size()); }
    Button* button(int index) const;
    int indexOf(const Button* button) const;
    // -1 when none is selected.
    int selectedIndex() const;

    // Selects the day's button (the old one is deselected) and moves the strip
    // to its page as asked.
    void select(int index, Move move);

    // The strip's delegate calls.
    void willBeginDragging() { m_moving = false; }
    void didEndScrollingAnimation() { m_moving = false; }
    // The page shown when it took the selection from another day.
    std::optional<int> didScroll();

private:
    QPointer<ScrollView> m_strip;
    QList<QPointer<Button>> m_buttons;
    QPointer<Button> m_selected;
    bool m_moving = false; // the strip moves to a selected day's page
};

} // namespace GuideDays
