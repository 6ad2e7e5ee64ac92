// The programme list of the player overlay: a bar of day buttons (one per guide
// day, the last one selected) over a horizontally paged strip holding one table
// of programmes per day. A row shows start time and title: white when it can be
// played, marked (PanelSelection.h) for the programme that plays, dimmed and inert when
// it cannot be played. A horizontal drag turns the day, a vertical one scrolls
// the day's list. Marks compare records by identity.
#pragma once

#include "model/ProgramObject.h"
#include "player/GuideDays.h"
#include "uikit/Control.h"
#include "uikit/Delegate.h"
#include "uikit/TableView.h"

#include <QList>
#include <QPointer>
#include <memory>

class ActivityIndicatorView;

class PlayerTimeShifftViewDelegate : public DelegateBase {
public:
    // A day button was tapped, or a swipe turned the strip to that day.
    virtual void dayBtnClicked(int /*dayIndex*/) {}
    // A playable programme other than the marked one was tapped.
    virtual void programClicked(const ProgramObjectPtr& /*program*/, const DayProgramsObjectPtr& /*day*/) {}
};

class PlayerTimeShifftView : public View, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int TitleBarHeight = 50;
    static constexpr int RowHeight = 40;
    static constexpr int DayButtonTag = 333333; // + day index
    static constexpr int DayTableTag = 222222;  // + day index
    static constexpr int TimeLabelTag = 500;
    static constexpr int TitleLabelTag = 600;

    explicit PlayerTimeShifftView(const QRect& frame, QWidget* parent = nullptr);

    void setDelegate(PlayerTimeShifftViewDelegate* delegate) { m_delegate = delegate; }
    PlayerTimeShifftViewDelegate* delegate() const { return m_delegate.get(); }

    // Rebuilds the day buttons and tables for a guide (days oldest first); the
    // last day is selected and shown. No days: the bar hides and nothing else
    // changes. The mark stays.
    void addDataWithArrry(const QList<DayProgramsObjectPtr>& days);
    // Empties the panel before a new guide is asked for: no days, no tables, no
    // mark; the spinner runs until days arrive or the retry page shows.
    void clearViewAndLoading();
    // Marks the programme that plays (both null: live), shows its day (the last
    // day when the list does not hold it) and scrolls its row to the top.
    void selectedProgram(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day);
    void hiddenWaittingView();
    void reloadAllTable();
    // Selects a day and moves the strip to it, without reporting it.
    void selectedDayBtn(int index);
    // The action of every day button.
    void chooseLookBackDay(Button* button);

    // The paged strip of day tables; the owner puts its retry page over it.
    ScrollView* lookbackContentScroll() const { return m_contentScroll; }
    ScrollView* lookbackTitleScroll() const { return m_titleScroll; }
    ActivityIndicatorView* activityIndicator() const { return m_activityIndicator; }
    const QList<DayProgramsObjectPtr>& lookBackDayObjsArray() const { return m_days; }
    DayProgramsObjectPtr playingLookBackDayObj() const { return m_playingDay; }
    ProgramObjectPtr playingProgramObj() const { return m_playingProgram; }
    // The selected day's index; -1 when there is none.
    int selectedDayIndex() const { return m_pager->selectedIndex(); }
    Button* dayButton(int index) const { return m_pager->button(index); }
    TableView* dayTable(int index) const { return qobject_cast<TableView*>(m_pager->page(index)); }

    // Where "今天" is judged (tests set another day).
    void setTodaySource(GuideDays::TodaySource today) { m_today = std::move(today); }

    // The bar's day button frames for n days in a bar of that width.
    static QRectF dayButtonFrame(int index, int count, double barWidth);

    // TableViewDataSource
    int numberOfRowsInSection(TableView* view, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    // TableViewDelegate
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

private:
    void removeDays();
    DayProgramsObjectPtr dayOfTable(const TableView* table) const;

    DelegatePtr<PlayerTimeShifftViewDelegate> m_delegate;
    ScrollView* m_contentScroll = nullptr;
    ScrollView* m_titleScroll = nullptr;
    ActivityIndicatorView* m_activityIndicator = nullptr;
    QList<DayProgramsObjectPtr> m_days;
    std::unique_ptr<GuideDays::Pager> m_pager;
    DayProgramsObjectPtr m_playingDay;
    ProgramObjectPtr m_playingProgram;
    GuideDays::TodaySource m_today = GuideDays::currentDate;
};
