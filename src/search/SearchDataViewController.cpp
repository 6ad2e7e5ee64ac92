/*
 * Drives a paged programme-search list. viewDidLoad builds the table, the count header and the
 * pull-to-refresh and load-more controls, then starts a first-page refresh. Each refresh or
 * load-more sets m_pageIndex and calls searchData, which cancels any request in flight and asks
 * for that page. pageArrived replaces or extends m_resultDataArr, and pageFailed steps the index
 * back. Tapping a row pushes the live screen for that programme through ScreenNavigator.
 */
#include "search/SearchDataViewController.h"

#include "Common/DateHelpers.h"
#include "Common/RemindPage.h"
#include "platform/Safe.h"
#include "Common/ShareMethods.h"
#include "model/ItemObject.h"
#include "net/FormEscaping.h"
#include "net/NetRequestClient.h"
#include "screenkit/ScreenNavigator.h"
#include "search/SearchTableViewCell.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/RefreshControls.h"
#include "uikit/View.h"

namespace {

constexpr int RowHeight = 60;
constexpr int HeaderHeight = 60;

QString compactDay(const QDate& day)
{
    // Formats the day through a midday QDateTime and removes every '-' from the helper's
    // year-month-day text.
    return DateHelpers::getFormatYearMonthDay(QDateTime(day, QTime(12, 0))).remove(QLatin1Char('-'));
}

// The programmes of a page; a page of guide days gives the days' programmes in order.
QList<ProgramObjectPtr> programmesOf(const QVariant& data)
{
    // Direct programme records come first, followed by what each day record holds, in the page's
    // order.
    QList<ProgramObjectPtr> out = recordsOf<ProgramObject>(data);
    for (const DayProgramsObjectPtr& day : recordsOf<DayProgramsObject>(data))
        out.append(day->item());
    return out;
}

} // namespace

SearchDataViewController::SearchDataViewController(NetRequestClient* client, QObject* parent)
    : BaseViewController(client, parent)
    , m_today([] { return QDate::currentDate(); })
{
}

SearchDataViewController::~SearchDataViewController()
{
    // Cancels a request that is still running; its callbacks capture this.
    if (m_searchRequest)
        m_searchRequest->cancel();
}

QVariantMap SearchDataViewController::searchParameters(const QString& searchKey, const QString& videoId, int page,
                                                       const QDate& today)
{
    return QVariantMap{
        {QStringLiteral("qvs_func"), QStringLiteral("search_playbill")},
        {QStringLiteral("qvs_media_assets_id"), QStringLiteral("mobile_live_v2")},
        {QStringLiteral("qvs_category_id"), QStringLiteral("1000")},
        {QStringLiteral("qvs_day_begin"), compactDay(today.addDays(-(SearchDays - 1)))},
        {QStringLiteral("qvs_day_end"), compactDay(today)},
        {QStringLiteral("qvs_video_type"), QStringLiteral("1")},
        {QStringLiteral("qvs_time_zone"), QStringLiteral("8")},
        {QStringLiteral("qvs_video_id"), videoId.isNull() ? QStringLiteral("") : videoId},
        {QStringLiteral("qvs_search_key"), formEscaped(searchKey)},
        {QStringLiteral("qvs_search_type"), QStringLiteral("name_likechar")},
        {QStringLiteral("qvs_page_index"), page},
        {QStringLiteral("qvs_page_size"), QString::number(PageSize)},
    };
}

void SearchDataViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("搜索结果"));
    if (auto* v = qobject_cast<View*>(view()))
        v->setBackgroundColor(Qt::white);
    needBackBtn();
    setCustomRightButtonBy(QPixmap());

    m_resultTable = new TableView(view());
    m_resultTable->setObjectName(QStringLiteral("resultTable"));
    UI::setFrame(m_resultTable, 0, 0, LandscapeScreenWidth, LandscapeScreenHeight - NavigationBar::Height);
    m_resultTable->setBackgroundColor(Qt::transparent);
    m_resultTable->setRowHeight(RowHeight);
    m_resultTable->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_resultTable->registerCell(SearchTableViewCell::ReuseIdentifier, [] { return new SearchTableViewCell; });

    auto* header = new View;
    header->resize(m_resultTable->width(), HeaderHeight);
    m_headerLabel = new Label(header);
    m_headerLabel->setGeometry(0, 0, header->width() - 20, HeaderHeight);
    m_headerLabel->setTextAlignment(Qt::AlignRight);
    m_headerLabel->setTextColor(Qt::black);
    m_headerLabel->setFont(Font::boldSystem(28));
    m_resultTable->setTableHeaderView(header);

    m_resultTable->setDataSource(this);
    m_resultTable->setDelegate(this);
    m_resultTable->show();

    // The refresh, load-more and remind-page callbacks hold a QPointer, so a callback that fires
    // after the controller is gone does nothing.
    QPointer<SearchDataViewController> self(this);
    RefreshHeader::attach(m_resultTable, [self] {
        if (self)
            self->refreshFromFirstPage();
    });
    // Hidden until a full page arrives: an empty list has nothing more to load.
    LoadMoreFooter::attach(m_resultTable, [self] {
        if (self)
            self->loadNextPage();
    })->setFooterHidden(true);
    RemindPage::setRemindPageClickBlock(m_resultTable, [self] {
        if (!self || !self->m_resultTable)
            return;
        // A tap on the remind page restarts from page 0 through the refresh header.
        self->m_pageIndex = 0;
        RefreshHeader::headerOf(self->m_resultTable)->beginRefreshing();
    });

    m_pageIndex = 0;
    RefreshHeader::headerOf(m_resultTable)->beginRefreshing();
}

void SearchDataViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Reset on each appearance, so the row opened last can be tapped again after returning.
    m_nowIndex = -1;
}

void SearchDataViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // The list is the screen: the keys scroll it without a press first.
    if (m_resultTable)
        m_resultTable->takeKeys();
}

void SearchDataViewController::refreshFromFirstPage()
{
    m_pageIndex = 0;
    searchData();
}

void SearchDataViewController::loadNextPage()
{
    // The first page is on its way: it decides what the next one is.
    if (RefreshHeader* header = RefreshHeader::headerOf(m_resultTable); header && header->isRefreshing()) {
        if (LoadMoreFooter* footer = LoadMoreFooter::footerOf(m_resultTable))
            footer->endRefreshing();
        return;
    }
    // The index moves ahead before the request is sent; pageFailed or an unusable reply steps it
    // back.
    ++m_pageIndex;
    searchData();
}

void SearchDataViewController::searchData()
{
    if (m_searchRequest) {
        m_searchRequest->cancel();
        // The old request is cancelled and dropped, so m_searchRequest only ever holds the page
        // asked for now.
        m_searchRequest.reset();
    }
    // A first-page request stops any load-more spinner, because its page will replace the list.
    if (m_pageIndex == 0 && m_resultTable)
        if (LoadMoreFooter* footer = LoadMoreFooter::footerOf(m_resultTable))
            footer->endRefreshing();

    // page is captured by value, so the callbacks report the page that was asked for even if
    // m_pageIndex changes meanwhile.
    const int page = m_pageIndex;
    m_searchRequest = client().requestAPIType(
        RequestAPITypeSearchPlaybill, searchParameters(m_search_key, m_video_id, page, m_today()), this,
        [this, page](const HttpOperationPtr&, const QVariant& result) {
            m_searchRequest.reset();
            pageArrived(page, result);
        },
        [this](const HttpOperationPtr&, const NetError&) {
            m_searchRequest.reset();
            pageFailed();
        });
}

void SearchDataViewController::endRefreshing()
{
    if (!m_resultTable)
        return;
    if (RefreshHeader* header = RefreshHeader::headerOf(m_resultTable))
        header->endRefreshing();
    if (LoadMoreFooter* footer = LoadMoreFooter::footerOf(m_resultTable))
        footer->endRefreshing();
}

void SearchDataViewController::pageArrived(int page, const QVariant& result)
{
    endRefreshing();
    RemindPage::hiddenAllRemindPage(m_resultTable);
    if (!Safe::isDictionary(result)) {
        // A reply that is not a dictionary leaves the list untouched and steps back. For example,
        // if page 2 fails the index becomes 1, and the next load-more asks for page 2 again.
        m_pageIndex = page - 1;
    } else {
        const QList<ProgramObjectPtr> programmes = programmesOf(Safe::objectForKeyInSafe(result, QStringLiteral("data")));
        // Page 0 replaces the list; later pages append to it.
        if (page == 0)
            m_resultDataArr = programmes;
        else
            m_resultDataArr.append(programmes);
        const qint64 count = Safe::integerValue(Safe::objectForKeyInSafe(result, QStringLiteral("count_num")));
        // The header shows the server's total count_num, not the number of rows loaded so far.
        m_headerLabel->setText(QStringLiteral("共搜索到%1条结果").arg(count));
        m_resultTable->reloadData();
        if (LoadMoreFooter* footer = LoadMoreFooter::footerOf(m_resultTable))
            footer->setFooterHidden(programmes.size() < PageSize);
    }
    updateNoResult();
}

void SearchDataViewController::pageFailed()
{
    endRefreshing();
    // After a failed first page the index is -1, so the next load-more asks for page 0 again.
    --m_pageIndex;
    // With rows already on screen only a toast appears; an empty list gets the remind page, which
    // retries on tap.
    if (!m_resultDataArr.isEmpty())
        showToast(FailedToast);
    else
        RemindPage::requestFailed(m_resultTable);
}

void SearchDataViewController::showToast(const QString& text)
{
    ShareMethods::showToastBy(text, view());
}

void SearchDataViewController::updateNoResult()
{
    if (m_resultDataArr.isEmpty()) {
        nullResult();
        return;
    }
    if (m_noResultLabel)
        m_noResultLabel->hide();
    if (m_noResultHintLabel)
        m_noResultHintLabel->hide();
}

void SearchDataViewController::nullResult()
{
    if (!m_resultTable)
        return;
    // One pair of labels, made at the first empty list.
    auto make = [this](const QString& text, int y, int height, double fontSize, const QColor& color) {
        // The labels sit at y 340 and 370 of the table's content view and span the view's width.
        auto* label = new Label(text, m_resultTable->contentView());
        label->setGeometry(0, y, view()->width(), height);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFont(Font::system(fontSize));
        label->setTextColor(color);
        return label;
    };
    if (!m_noResultLabel)
        m_noResultLabel = make(NoResultText, 340, 25, 24, QColor(177, 177, 177));
    if (!m_noResultHintLabel)
        m_noResultHintLabel = make(NoResultHint, 370, 20, 17, QColor(200, 200, 200));
    m_noResultLabel->show();
    m_noResultLabel->raise();
    m_noResultHintLabel->show();
    m_noResultHintLabel->raise();
}

int SearchDataViewController::numberOfRowsInSection(TableView*, int)
{
    // The table has a single section, so the section argument is ignored.
    return int(m_resultDataArr.size());
}

TableViewCell* SearchDataViewController::cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    auto* cell = static_cast<SearchTableViewCell*>(view->dequeueReusableCell(SearchTableViewCell::ReuseIdentifier));
    // value() gives a null pointer for a row past the list, which leaves the dequeued cell
    // unchanged.
    if (const ProgramObjectPtr& programme = m_resultDataArr.value(indexPath.row()))
        cell->setProgramme(*programme);
    return cell;
}

void SearchDataViewController::didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath)
{
    const int row = indexPath.row();
    // Ignores the row already opened since the last appearance, and any row outside the list.
    if (row == m_nowIndex || row < 0 || row >= m_resultDataArr.size())
        return;
    view->deselectRowAtIndexPath(indexPath, false);
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    const ProgramObjectPtr& programme = m_resultDataArr[row];
    ScreenNavigator::LiveScreenRequest request;
    request.title = programme->text;
    // The live screen gets a fresh channel item built from the programme's video id and name.
    request.channel = std::make_shared<ItemObject>();
    request.channel->video_id = programme->video_id;
    request.channel->setName(programme->video_name);
    request.programme = programme;
    request.fromSearch = true;
    ScreenNavigator::pushLiveScreen(nav, m_client, request);
    // Recorded only after a push is attempted; without a navigation controller the row stays
    // selectable.
    m_nowIndex = row;
}
