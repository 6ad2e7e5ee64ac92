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
#include <cmath>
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
// once the strip has moved past half a page (the live screen's paged grids
// use it too). 0 for a strip of no width.
inline int pageForOffset(double offsetX, double pageWidth)
{
    if (pageWidth <= 0)
        return 0;
    return int(std::floor((offsetX - pageWidth / 2) / pageWidth)) + 1;
}

// A bar of day buttons and a paged strip with one page per day, kept in step:
// one button is selected; selecting a day can move the strip to its page, and
// while that move runs the strip's scrolling selects nothing; when the user
// drags the strip, the day whose page shows past half becomes the selected one.
// The pager is the strip's delegate.
class Pager : public ScrollViewDelegate {
public:
    enum class Move { None, Jump, Animated };

    explicit Pager(ScrollView* strip);

    // New days: a button and a page (already in the strip) per day; none selected.
    void setDays(const QList<Button*>& buttons, const QList<QWidget*>& pages);
    // Takes every button and page out of its superview.
    void clear();
    int count() const { return int(m_buttons.size()); }
    Button* button(int index) const;
    QWidget* page(int index) const;
    int indexOf(const Button* button) const;
    int indexOfPage(const QWidget* page) const;
    // -1 when none is selected.
    int selectedIndex() const;

    // Selects the day's button (the old one is deselected) and moves the strip
    // to its page as asked.
    void select(int index, Move move);

    // The user's drag moved the selection to that day.
    std::function<void(int)> onSwipe;

    // ScrollViewDelegate (the strip)
    void scrollViewWillBeginDragging(ScrollView*) override { m_moving = false; }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { m_moving = false; }
    void scrollViewDidScroll(ScrollView* view) override;

private:
    QPointer<ScrollView> m_strip;
    QList<QPointer<Button>> m_buttons;
    QList<QPointer<QWidget>> m_pages;
    QPointer<Button> m_selected;
    bool m_moving = false; // the strip moves to a selected day's page
};

} // namespace GuideDays
