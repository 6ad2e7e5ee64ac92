/*
 * Builds and drives the look-back guide panel: a bar of day buttons over a paged strip holding one
 * programme grid per day, with a GuideDays::Pager pairing each button with its page.
 * clearViewAndLoading empties the panel and shows the loading state. resetDataBy then rebuilds the
 * buttons and grids from the day list and jumps to the last day. The view is the data source and
 * delegate of every grid, and m_nowPlayingProgramObj decides which cell is marked. selectedDay
 * follows a programme chosen elsewhere, while a tap on a playable cell records it and calls the
 * look-back block.
 */
#include "live/LookBackView.h"

#include "Common/CustomCollectionView.h"
#include "platform/Safe.h"
#include "Common/ShareMethods.h"
#include "live/LookBackCell.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ProgressHUD.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

namespace {
const QString CellIdentifier = QStringLiteral("LookBackCell");
constexpr int BarHeight = 40;
constexpr int StripTop = 45;

// The segment images of day i of n: first, middle or last (a single day is a first).
QString segmentImage(int i, int n)
{
    if (i == 0)
        return QStringLiteral("week_begin");
    if (i == n - 1)
        return QStringLiteral("week_last");
    return QStringLiteral("week_middle");
}
} // namespace

LookBackView::LookBackView(const QRect& frame, QWidget* parent)
    : View(parent)
{
    setObjectName(QStringLiteral("LookBackView"));
    setGeometry(frame);
    const int w = frame.width();
    const int h = frame.height();

    m_loadingIndicatorView = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, this);
    m_loadingIndicatorView->setHidesWhenStopped(true);
    // The indicator sits 50 left of the middle and the 100-wide label is centred 63 right of it.
    // For a 600-wide view the indicator centres at x=250 and the label spans 263–363.
    UI::setCenter(m_loadingIndicatorView, w / 2.0 - 50, h / 2.0 - 23);

    m_loadingLabel = new Label(QStringLiteral("正在加载..."), this);
    m_loadingLabel->resize(100, 40);
    UI::setCenter(m_loadingLabel, w / 2.0 - 50 + 63, h / 2.0 - 23);
    m_loadingLabel->setTextAlignment(Qt::AlignLeft);
    m_loadingLabel->setTextColor(QColor(128, 128, 128));
    m_loadingLabel->hide();

    m_titleScroll = new ScrollView(this);
    m_titleScroll->setObjectName(QStringLiteral("lookback_titleScorll"));
    m_titleScroll->setGeometry(w - 490, 0, BarWidth, BarHeight);
    m_titleScroll->setBounces(false);
    m_titleScroll->setShowsHorizontalScrollIndicator(false);
    m_titleScroll->setShowsVerticalScrollIndicator(false);

    m_nameLabel = new Label(this);
    // The name label ends at w-490, exactly where the day bar begins.
    m_nameLabel->setGeometry(5, 0, w - 495, BarHeight);
    m_nameLabel->setTextColor(Qt::black);
    m_nameLabel->setFont(Font::boldSystem(16));
    m_nameLabel->setAdjustsFontSizeToFitWidth(true);

    m_contentScroll = new ScrollView(this);
    m_contentScroll->setObjectName(QStringLiteral("lookback_contentScroll"));
    // The strip is right-aligned under the bar, and each day page is StripWidth wide, so page i
    // sits at x = i * StripWidth.
    m_contentScroll->setGeometry(w - StripWidth, StripTop, StripWidth, h - StripTop);
    m_contentScroll->setPagingEnabled(true);
    m_contentScroll->setBounces(false);
    m_contentScroll->setShowsHorizontalScrollIndicator(false);
    m_contentScroll->setShowsVerticalScrollIndicator(false);
    m_pager = std::make_unique<GuideDays::Pager>(m_contentScroll);

    m_lineLabel = new View(this);
    m_lineLabel->setObjectName(QStringLiteral("lineLabel"));
    m_lineLabel->setGeometry(0, 39, w, 1);
    m_lineLabel->setBackgroundColor(QColor(221, 226, 228));
    m_lineLabel->hide();
}

void LookBackView::setLookbackClickedBlock(LookbackClickedBlock block, QObject* context)
{
    m_lookbackClickedBlock = std::move(block);
    m_blockContext = context;
    m_blockHasContext = context != nullptr;
}

CustomCollectionView* LookBackView::dayGrid(int index) const
{
    // qobject_cast yields null when the page is not a CustomCollectionView.
    return qobject_cast<CustomCollectionView*>(m_pager->page(index));
}

void LookBackView::removeDays()
{
    for (int i = 0; i < m_pager->count(); ++i)
        if (CustomCollectionView* grid = dayGrid(i)) {
            // Detached before the pager drops the pages, so old grids no longer call back into
            // this view.
            grid->setDataSource(nullptr);
            grid->setDelegate(nullptr);
        }
    m_pager->clear();
}

void LookBackView::clearViewAndLoading()
{
    m_nameLabel->setText(QString());
    m_lineLabel->hide();
    removeDays();
    m_days.clear();
    m_loadingLabel->show();
    m_loadingIndicatorView->startAnimating();
}

void LookBackView::resetDataBy(const ItemObjectPtr& channel, const QList<DayProgramsObjectPtr>& days)
{
    m_loadingLabel->hide();
    m_loadingIndicatorView->stopAnimating();
    m_days = days;
    // The new grids start with no marked cell until selectedDay or a tap sets the playing
    // programme.
    m_nowPlayingProgramObj = nullptr;
    m_nameLabel->setText(QStringLiteral("时移回看：%1").arg(channel ? channel->name() : QString()));
    m_lineLabel->show();
    removeDays();

    const int n = int(m_days.size());
    const int gridHeight = height() - StripTop;
    // Buttons are laid out at i * buttonWidth, so VisibleDays of them span the bar and any further
    // days need scrolling.
    const double buttonWidth = double(float(BarWidth) / float(VisibleDays));
    // An injected m_today replaces the clock for the day titles, for example in tests.
    const QDate today = m_today ? m_today() : GuideDays::currentDate();
    CollectionViewFlowLayout layout;
    layout.itemSize = QSize(width() / 2 - 10, 20);
    layout.minimumLineSpacing = 5;
    QList<Button*> buttons;
    QList<QWidget*> grids;
    for (int i = 0; i < n; ++i) {
        auto* button = new Button;
        button->setObjectName(QStringLiteral("dayButton"));
        UI::setFrame(button, i * buttonWidth, 0, buttonWidth, BarHeight);
        // A button and its grid share the tag DayTag + i.
        UI::setTag(button, DayTag + i);
        button->setTitleFont(Font::system(14));
        button->setTitle(GuideDays::dayTitle(m_days[i] ? m_days[i]->day : QString(), today));
        button->setTitleColor(Qt::white);
        button->setTitleColor(Qt::black, Control::Highlighted);
        button->setTitleColor(Qt::black, Control::Selected);
        button->setTitleColor(Qt::black, Control::Selected | Control::Highlighted);
        const QString image = segmentImage(i, n);
        button->setBackgroundImage(UIImage::imageNamed(image));
        const QPixmap on = UIImage::imageNamed(image + QStringLiteral("_on"));
        button->setBackgroundImage(on, Control::Highlighted);
        button->setBackgroundImage(on, Control::Selected);
        button->setBackgroundImage(on, Control::Selected | Control::Highlighted);
        connect(button, &Control::touchUpInside, this, [this, button] { chooseLookBackDay(button); });
        m_titleScroll->addSubview(button);
        buttons.append(button);

        auto* grid = new CustomCollectionView(layout);
        grid->setObjectName(QStringLiteral("dayGrid"));
        grid->setGeometry(i * StripWidth, 0, StripWidth, gridHeight);
        grid->registerCellClass<LookBackCell>(CellIdentifier);
        grid->setBackgroundColor(Qt::transparent);
        grid->setShowsHorizontalScrollIndicator(false);
        grid->setShowsVerticalScrollIndicator(false);
        UI::setTag(grid, DayTag + i);
        QVariantList programmes;
        // A null day leaves an empty grid; programmes are kept as variants that programAt unwraps.
        if (m_days[i])
            for (const ProgramObjectPtr& p : m_days[i]->item())
                programmes.append(recordVariant(p));
        grid->setResultDataArray(programmes);
        grid->setDataSource(this);
        grid->setDelegate(this);
        m_contentScroll->addSubview(grid);
        grids.append(grid);
        grid->reloadData();
    }
    m_pager->setDays(buttons, grids);
    // Only the width changes, to one StripWidth per day; the current height is kept.
    m_contentScroll->setContentSize(QSize(StripWidth * n, m_contentScroll->contentSize().height()));
    // Opens on the last day in the list.
    m_pager->select(n - 1, GuideDays::Pager::Move::Jump);
}

void LookBackView::chooseLookBackDay(Button* button)
{
    const int index = m_pager->indexOf(button);
    // A button the pager does not know, or the day already shown, changes nothing.
    if (index < 0 || index == selectedDayIndex())
        return;
    m_pager->select(index, GuideDays::Pager::Move::Animated);
}

void LookBackView::selectedDay(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program)
{
    // Stored before the empty check, so the mark is kept even when no days are loaded yet.
    m_nowPlayingProgramObj = program;
    if (m_days.isEmpty())
        return;
    const std::optional<int> held = GuideDays::indexOfRecord(m_days, day);
    // A day missing from the list falls back to the last one: with seven days it picks index 6,
    // and then no programme is scrolled to.
    const int index = held.value_or(int(m_days.size()) - 1);
    if (index != selectedDayIndex())
        chooseLookBackDay(dayButton(index));
    reloadGrid(index);
    if (held)
        if (const std::optional<int> item = GuideDays::indexOfRecord(day->item(), program))
            if (CustomCollectionView* grid = dayGrid(index))
                grid->scrollToItemAtIndexPath(IndexPath::forItem(*item, 0), CollectionView::ScrollPosition::Top,
                                              false);
    // Also reloads the previously marked day's grid, so its old mark is cleared.
    clearBeforeDataStatusBy(day);
}

void LookBackView::reloadGrid(int index)
{
    if (CustomCollectionView* grid = dayGrid(index))
        grid->reloadData();
}

void LookBackView::clearBeforeDataStatusBy(const DayProgramsObjectPtr& day)
{
    // The first call only records the day, since no earlier grid holds a mark.
    if (!m_nowDayProgramsObj) {
        m_nowDayProgramsObj = day;
        return;
    }
    if (m_nowDayProgramsObj == day)
        return;
    // After a reset the old day is no longer in m_days, so nothing is reloaded.
    if (const std::optional<int> index = GuideDays::indexOfRecord(m_days, m_nowDayProgramsObj))
        reloadGrid(*index);
    m_nowDayProgramsObj = day;
}

void LookBackView::remindPageRequestFailed()
{
    // Ends the loading state without building any days.
    m_loadingLabel->hide();
    m_loadingIndicatorView->stopAnimating();
}

void LookBackView::remindPageHidden()
{
    // Same as a failed request: ends the loading state.
    m_loadingLabel->hide();
    m_loadingIndicatorView->stopAnimating();
}

ProgramObjectPtr LookBackView::programAt(CollectionView* view, int item) const
{
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    if (!grid)
        return nullptr;
    // Null when the view is not one of the day grids.
    return recordOf<ProgramObject>(Safe::objectAtIndexInSafe(grid->resultDataArray, item));
}

int LookBackView::numberOfItemsInSection(CollectionView* view, int)
{
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    return grid ? int(grid->resultDataArray.size()) : 0;
}

CollectionViewCell* LookBackView::cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    // Every day grid registers LookBackCell under CellIdentifier in resetDataBy, which the
    // static_cast relies on.
    auto* cell = static_cast<LookBackCell*>(view->dequeueReusableCell(CellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    const ProgramObjectPtr program = programAt(view, indexPath.item);
    cell->setItemDataBy(program);
    // The mark goes by pointer identity with the playing programme.
    cell->setIsSelected(program && program == m_nowPlayingProgramObj);
    return cell;
}

void LookBackView::didSelectItemAtIndexPath(CollectionView* view, const IndexPath& indexPath)
{
    const ProgramObjectPtr program = programAt(view, indexPath.item);
    if (!GuideDays::isPlayable(program.get()))
        return;
    // Tapping the playing programme again only shows a toast.
    if (program == m_nowPlayingProgramObj) {
        ShareMethods::showToastBy(QStringLiteral("您正在收看该节目"), parentWidget());
        return;
    }
    if (parentWidget())
        ProgressHUD::hideAllHUDsForView(parentWidget(), false);
    // The grid's page index maps back to its day; an index outside m_days gives a null day.
    const int index = m_pager->indexOfPage(view);
    const DayProgramsObjectPtr day = index >= 0 && index < m_days.size() ? m_days[index] : nullptr;
    m_nowPlayingProgramObj = program;
    // Redraws the tapped grid's marks; clearBeforeDataStatusBy then redraws the previous day's
    // grid if the day changed.
    view->reloadData();
    clearBeforeDataStatusBy(day);
    if (m_lookbackClickedBlock && (!m_blockHasContext || m_blockContext)) {
        // Copied before the call, so the block can replace itself through setLookbackClickedBlock
        // while it runs.
        const LookbackClickedBlock block = m_lookbackClickedBlock;
        block(day, program);
    }
}
