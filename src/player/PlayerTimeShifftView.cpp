/*
 * Shows look-back days as a title bar of day buttons over a paged strip that holds one programme
 * table per day, with a GuideDays pager tying the buttons to the pages. A spinner runs until days
 * arrive or the strip's retry page reports a failure. A day can be chosen by a button tap
 * (animated and reported), by a swipe (reported through the pager) or by selectedDayBtn from
 * outside (a jump that is not reported). m_playingDay and m_playingProgram mark the playing
 * programme; every table paints from them, so each change to them is followed by reloadAllTable.
 */
#include "player/PlayerTimeShifftView.h"

#include "player/PanelSelection.h"

#include "Common/RemindPage.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"

namespace {
const QString CellIdentifier = QStringLiteral("LookBackCell");
const QColor DimmedColor(103, 102, 123);

// The strip of day tables; its retry page stops the spinner when it shows.
class DayStrip : public ScrollView, public RemindPageHooks {
public:
    using ScrollView::ScrollView;
    std::function<void()> onRequestFailed;
    // Runs whatever onRequestFailed holds; the view sets it to stop the spinner.
    void remindPageRequestFailed() override
    {
        if (onRequestFailed)
            onRequestFailed();
    }
};

class ProgrammeCell : public TableViewCell {
public:
    explicit ProgrammeCell(int width)
        : TableViewCell(Style::Default, CellIdentifier)
    {
        setBackgroundColor(Qt::transparent);
        setSelectionStyle(SelectionStyle::None);
        textLabel()->hide();
        resize(width, PlayerTimeShifftView::RowHeight);
        // The time label sits at x 15 and is 70 wide; the title runs from x 95 to the cell's right
        // edge. Both fill the row height and carry tags so they can be found by tag.
        timeLabel = makeLabel(PlayerTimeShifftView::TimeLabelTag, QRect(15, 0, 70, PlayerTimeShifftView::RowHeight));
        titleLabel = makeLabel(PlayerTimeShifftView::TitleLabelTag,
                               QRect(95, 0, width - 95, PlayerTimeShifftView::RowHeight));
    }
    Label* timeLabel = nullptr;
    Label* titleLabel = nullptr;

private:
    Label* makeLabel(int tag, const QRect& frame)
    {
        auto* label = new Label(contentView());
        UI::setTag(label, tag);
        label->setGeometry(frame);
        label->setFont(Font::boldSystem(17));
        label->setTextAlignment(Qt::AlignLeft);
        return label;
    }
};
} // namespace

PlayerTimeShifftView::PlayerTimeShifftView(const QRect& frame, QWidget* parent)
    : View(parent)
{
    setObjectName(QStringLiteral("PlayerTimeShifftView"));
    setGeometry(frame);
    setBackgroundColor(QColor(0, 0, 0, 153));
    const int w = frame.width();
    const int h = frame.height();

    auto* strip = new DayStrip(this);
    strip->onRequestFailed = [this] { hiddenWaittingView(); };
    m_contentScroll = strip;
    m_contentScroll->setObjectName(QStringLiteral("lookbackContentScroll"));
    m_contentScroll->setGeometry(0, 0, w, h);
    m_contentScroll->setPagingEnabled(true);
    m_contentScroll->setBounces(false);
    m_contentScroll->setShowsHorizontalScrollIndicator(false);
    m_contentScroll->setShowsVerticalScrollIndicator(false);
    // The pager drives the strip; a swipe to another page reports that day's index in the same way
    // as a button tap.
    m_pager = std::make_unique<GuideDays::Pager>(m_contentScroll);
    m_pager->onSwipe = [this](int index) {
        if (auto* d = m_delegate.get())
            d->dayBtnClicked(index);
    };

    m_titleScroll = new ScrollView(this);
    m_titleScroll->setObjectName(QStringLiteral("lookbackTitleScroll"));
    m_titleScroll->setGeometry(0, 0, w, TitleBarHeight);
    m_titleScroll->setBounces(false);
    m_titleScroll->setShowsHorizontalScrollIndicator(false);
    m_titleScroll->setShowsVerticalScrollIndicator(false);
    m_titleScroll->hide(); // until days arrive
    auto* separator = new View;
    separator->setObjectName(QStringLiteral("titleSeparator"));
    separator->setBackgroundColor(QColor(128, 128, 128, 153));
    // The separator is a 1-point line along the bottom of the title bar, inset 5 on each side; it
    // lets mouse events through to the buttons under it.
    separator->setGeometry(5, TitleBarHeight - 1, w - 10, 1);
    separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleScroll->addSubview(separator);

    m_activityIndicator = new ActivityIndicatorView(ActivityIndicatorView::Style::White, this);
    UI::setCenter(m_activityIndicator, w / 2.0, h / 2.0);
    m_activityIndicator->setHidesWhenStopped(true);
    m_activityIndicator->startAnimating();
}

QRectF PlayerTimeShifftView::dayButtonFrame(int index, int count, double barWidth)
{
    if (count <= 0)
        return {};
    // The buttons share the bar equally, with 5-point gaps at both ends and between them. For a
    // 1000-wide bar and 7 days, b = (1000 − 40) / 7 ≈ 137.1, and day 2 starts at 5 + 2 × 142.1 ≈
    // 289.3. A count of zero or less gives an empty frame.
    const float b = (float(barWidth) - 5.0f * float(count + 1)) / float(count);
    return QRectF(5.0 + index * (double(b) + 5.0), 5.0, double(b), 40.0);
}

DayProgramsObjectPtr PlayerTimeShifftView::dayOfTable(const TableView* table) const
{
    const int index = m_pager->indexOfPage(table);
    // A table's page index is also its day's index. A table the pager does not hold, or an index
    // past m_days, gives no day, and that table then shows no rows.
    return index >= 0 && index < m_days.size() ? m_days[index] : nullptr;
}

void PlayerTimeShifftView::removeDays()
{
    m_titleScroll->hide();
    for (int i = 0; i < m_pager->count(); ++i)
        if (TableView* table = dayTable(i)) {
            // The data source and delegate are cleared before the pager lets the tables go, so
            // none of them asks this view for rows or reports taps afterwards.
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    m_pager->clear();
}

void PlayerTimeShifftView::addDataWithArrry(const QList<DayProgramsObjectPtr>& days)
{
    // m_days is replaced before the old pages are removed. An empty list leaves the spinner as it
    // was and the title bar hidden.
    m_days = days;
    removeDays();
    if (m_days.isEmpty())
        return;
    m_activityIndicator->stopAnimating();
    m_titleScroll->show();

    const int n = int(m_days.size());
    const int ws = m_contentScroll->width();
    const int hs = m_contentScroll->height();
    // The m_today hook supplies the date when it is set; otherwise the current date is used. Each
    // day title is worked out relative to this date.
    const QDate today = m_today ? m_today() : GuideDays::currentDate();
    QList<Button*> buttons;
    QList<QWidget*> tables;
    for (int i = 0; i < n; ++i) {
        auto* button = new Button;
        button->setObjectName(QStringLiteral("dayButton"));
        const QRectF f = dayButtonFrame(i, n, m_titleScroll->width());
        UI::setFrame(button, f.x(), f.y(), f.width(), f.height());
        UI::setTag(button, DayButtonTag + i);
        button->setTitle(GuideDays::dayTitle(m_days[i] ? m_days[i]->day : QString(), today));
        button->setTitleFont(Font::boldSystem(18));
        button->setTitleColor(Qt::white);
        PanelSelection::styleButton(button);
        // Each handler looks up its button's index through the pager at the moment of the tap.
        connect(button, &Control::touchUpInside, this, [this, button] { chooseLookBackDay(button); });
        m_titleScroll->addSubview(button);
        buttons.append(button);

        auto* table = new TableView;
        table->setObjectName(QStringLiteral("dayTable"));
        table->setGeometry(i * ws, TitleBarHeight, ws, hs - TitleBarHeight);
        table->setSeparatorStyle(TableView::SeparatorStyle::None);
        table->setBackgroundColor(Qt::transparent);
        table->setShowsVerticalScrollIndicator(false);
        table->setShowsHorizontalScrollIndicator(false);
        table->setRowHeight(RowHeight);
        UI::setTag(table, DayTableTag + i);
        const int tableWidth = ws;
        // Cells are made at the strip's width as it is now.
        table->registerCell(CellIdentifier, [tableWidth] { return new ProgrammeCell(tableWidth); });
        table->setDataSource(this);
        table->setDelegate(this);
        m_contentScroll->addSubview(table);
        tables.append(table);
    }
    // The pager must hold the tables before they reload, because reloadAllTable and dayOfTable
    // both find a table's day through it.
    m_pager->setDays(buttons, tables);
    reloadAllTable();
    // The strip is n pages wide, one page per table; its vertical content size is left unchanged.
    m_contentScroll->setContentSize(QSize(ws * n, m_contentScroll->contentSize().height()));
    // Opens on the last day, jumping there without animation.
    m_pager->select(n - 1, GuideDays::Pager::Move::Jump);
}

void PlayerTimeShifftView::clearViewAndLoading()
{
    m_days.clear();
    removeDays();
    m_playingDay = nullptr;
    m_playingProgram = nullptr;
    // The content width goes back to 0 and the offset to the start, so the empty strip cannot be
    // scrolled.
    m_contentScroll->setContentSize(QSize(0, m_contentScroll->contentSize().height()));
    m_contentScroll->setContentOffset(QPointF(0, 0), false);
    m_activityIndicator->startAnimating();
}

void PlayerTimeShifftView::hiddenWaittingView()
{
    m_activityIndicator->stopAnimating();
}

void PlayerTimeShifftView::reloadAllTable()
{
    for (int i = 0; i < m_pager->count(); ++i)
        if (TableView* table = dayTable(i))
            table->reloadData();
}

void PlayerTimeShifftView::selectedDayBtn(int index)
{
    // An unknown index or the day already selected does nothing; otherwise the view jumps without
    // telling the delegate.
    if (!dayButton(index) || index == selectedDayIndex())
        return;
    m_pager->select(index, GuideDays::Pager::Move::Jump);
}

void PlayerTimeShifftView::chooseLookBackDay(Button* button)
{
    const int index = m_pager->indexOf(button);
    // The same check applies to a tap, so the delegate hears only about a change of day.
    if (index < 0 || index == selectedDayIndex())
        return;
    m_pager->select(index, GuideDays::Pager::Move::Animated);
    if (auto* d = m_delegate.get())
        d->dayBtnClicked(index);
}

void PlayerTimeShifftView::selectedProgram(const ProgramObjectPtr& program, const DayProgramsObjectPtr& day)
{
    // The marks are stored before the reload, so the highlight moves at once, even when the day is
    // not among m_days.
    m_playingDay = day;
    m_playingProgram = program;
    reloadAllTable();
    if (m_days.isEmpty())
        return;
    const std::optional<int> held = GuideDays::indexOfRecord(m_days, day);
    // A day that is not among m_days falls back to the last day, and no row is scrolled to.
    const int index = held.value_or(int(m_days.size()) - 1);
    if (index != selectedDayIndex())
        selectedDayBtn(index);
    if (!held)
        return;
    // Scrolls the held day's table, without animation, so the programme's row is at the top; a
    // programme that is not in that day leaves the scroll position alone.
    const std::optional<int> row = GuideDays::indexOfRecord(day->item(), program);
    if (row)
        if (TableView* table = dayTable(*held))
            table->scrollToRowAtIndexPath(IndexPath::forRow(*row, 0), TableView::ScrollPosition::Top, false);
}

int PlayerTimeShifftView::numberOfRowsInSection(TableView* view, int)
{
    const DayProgramsObjectPtr day = dayOfTable(view);
    return day ? int(day->item().size()) : 0;
}

TableViewCell* PlayerTimeShifftView::cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    const DayProgramsObjectPtr day = dayOfTable(view);
    if (!day || indexPath.row() < 0 || indexPath.row() >= day->item().size())
        return nullptr;
    const ProgramObjectPtr& program = day->item()[indexPath.row()];
    auto* cell = static_cast<ProgrammeCell*>(view->dequeueReusableCell(CellIdentifier));
    const bool playable = GuideDays::isPlayable(program.get());
    // A row counts as playing only if it is playable and both its day and its programme match the
    // marks. A playing row gets the selection text colour, a playable row white, and any other row
    // the dimmed colour.
    const bool playing = playable && day == m_playingDay && program == m_playingProgram;
    const QColor color = playing ? PanelSelection::textColor() : playable ? QColor(Qt::white) : DimmedColor;
    cell->timeLabel->setText(program ? GuideDays::beginTime(program->begin) : QString());
    cell->titleLabel->setText(program ? program->text : QString());
    cell->timeLabel->setTextColor(color);
    cell->titleLabel->setTextColor(color);
    // Setting the transparent background on rows that are not playing also clears the plate from a
    // reused cell.
    cell->setBackgroundColor(playing ? PanelSelection::plateColor() : QColor(Qt::transparent));
    return cell;
}

void PlayerTimeShifftView::didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    // The row is deselected at once, so its look comes only from the playing mark.
    view->deselectRowAtIndexPath(indexPath, false);
    const DayProgramsObjectPtr day = dayOfTable(view);
    if (!day || indexPath.row() < 0 || indexPath.row() >= day->item().size())
        return;
    const ProgramObjectPtr program = day->item()[indexPath.row()];
    // Tapping the playing programme again, or an unplayable one, changes nothing and reports
    // nothing.
    if (day == m_playingDay && program == m_playingProgram)
        return;
    if (!GuideDays::isPlayable(program.get()))
        return;
    // The marks are set and every table repainted before the report, so the delegate sees tables
    // that are already updated.
    m_playingDay = day;
    m_playingProgram = program;
    reloadAllTable();
    if (auto* d = m_delegate.get())
        d->programClicked(program, day);
}
