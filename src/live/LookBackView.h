// The week guide under the small player of the live screen: "时移回看：<channel>",
// a bar of up to seven day buttons drawn as one segmented strip, and a paged
// strip with one two-column grid of programmes per day. A tap on a playable
// programme hands its day and the programme to the owner; a tap on the one
// that plays only says so. A horizontal drag turns the day, a vertical one
// scrolls the day's grid. Marks compare records by identity.
#pragma once

#include "Common/RemindPage.h"
#include "model/ItemObject.h"
#include "model/ProgramObject.h"
#include "player/GuideDays.h"
#include "uikit/CollectionView.h"
#include "uikit/Label.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class ActivityIndicatorView;
class CustomCollectionView;

class LookBackView : public View,
                     public CollectionViewDataSource,
                     public CollectionViewDelegate,
                     public RemindPageHooks {
    Q_OBJECT
public:
    static constexpr int DayTag = 222222; // + day index, for the day buttons and the day grids
    static constexpr int BarWidth = 480;
    static constexpr int StripWidth = 640;
    static constexpr int VisibleDays = 7; // the bar's width is shared by seven buttons

    using LookbackClickedBlock = std::function<void(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program)>;

    explicit LookBackView(const QRect& frame, QWidget* parent = nullptr);

    // Reports a tap on a playable programme that does not play yet, with the day
    // of the grid tapped. With a context, only while the context lives.
    void setLookbackClickedBlock(LookbackClickedBlock block, QObject* context = nullptr);

    // The loading state before a guide request: no title, no days, the spinner runs.
    void clearViewAndLoading();
    // Rebuilds the panel for a channel's guide (days oldest first); the last day
    // is selected and shown, nothing is marked.
    void resetDataBy(const ItemObjectPtr& channel, const QList<DayProgramsObjectPtr>& days);
    // Marks the programme that plays and shows its day (the last day when the
    // list does not hold it) with the programme at the top of its grid.
    void selectedDay(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program);

    // The day button action.
    void chooseLookBackDay(Button* button);

    // RemindPageHooks: the retry page replaces the loading state.
    void remindPageRequestFailed() override;
    void remindPageHidden() override;

    const QList<DayProgramsObjectPtr>& lookbackObjsArray() const { return m_days; }
    ProgramObjectPtr nowPlayingProgramObj() const { return m_nowPlayingProgramObj; }
    DayProgramsObjectPtr nowDayProgramsObj() const { return m_nowDayProgramsObj; }
    int selectedDayIndex() const { return m_pager->selectedIndex(); }
    Button* dayButton(int index) const { return m_pager->button(index); }
    CustomCollectionView* dayGrid(int index) const;
    Label* nameLabel() const { return m_nameLabel; }
    View* lineLabel() const { return m_lineLabel; }
    Label* loadingLabel() const { return m_loadingLabel; }
    ActivityIndicatorView* loadingIndicatorView() const { return m_loadingIndicatorView; }
    ScrollView* lookbackTitleScroll() const { return m_titleScroll; }
    ScrollView* lookbackContentScroll() const { return m_contentScroll; }

    // Where "今天" is judged (tests set another day).
    void setTodaySource(GuideDays::TodaySource today) { m_today = std::move(today); }

    // CollectionViewDataSource
    int numberOfItemsInSection(CollectionView* view, int section) override;
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;
    // CollectionViewDelegate
    void didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) override;

private:
    void removeDays();
    void clearBeforeDataStatusBy(const DayProgramsObjectPtr& day);
    void reloadGrid(int index);
    ProgramObjectPtr programAt(CollectionView* view, int item) const;

    LookbackClickedBlock m_lookbackClickedBlock;
    QPointer<QObject> m_blockContext;
    bool m_blockHasContext = false;
    QList<DayProgramsObjectPtr> m_days;
    ProgramObjectPtr m_nowPlayingProgramObj;
    DayProgramsObjectPtr m_nowDayProgramsObj;
    std::unique_ptr<GuideDays::Pager> m_pager;
    GuideDays::TodaySource m_today = GuideDays::currentDate;

    ActivityIndicatorView* m_loadingIndicatorView = nullptr;
    Label* m_loadingLabel = nullptr;
    ScrollView* m_titleScroll = nullptr;
    Label* m_nameLabel = nullptr;
    ScrollView* m_contentScroll = nullptr;
    View* m_lineLabel = nullptr;
};
