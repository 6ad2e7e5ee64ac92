// The results of a programme search over the last seven days of the guide,
// twenty a page: pull down to search again from the first page, scroll to the
// end for the next. A tapped programme opens the live screen on it.
//
// Pushed by the search screen with a keyword, or by the home tab with a
// keyword and a channel:
//
//   auto* results = new SearchDataViewController;
//   results->setSearch_key(keyword);
//   results->setVideo_id(channelId);   // optional
//   navigationController()->pushViewController(results, true);
#pragma once

#include "Common/BaseViewController.h"
#include "model/ProgramObject.h"
#include "net/NetRequestClient.h"
#include "platform/HttpClient.h"
#include "uikit/Label.h"
#include "uikit/TableView.h"

#include <QDate>
#include <QPointer>
#include <functional>
#include <memory>

class NetRequestClient;

class SearchDataViewController : public BaseViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    static constexpr int SearchDays = 7; // today and the six days before
    static inline const QString FailedToast = QStringLiteral("请求失败，请检查您的网络");
    static inline const QString NoResultText = QStringLiteral("没有符合条件的视频");
    static inline const QString NoResultHint = QStringLiteral("试试直接搜索视频名称");

    // client: the CMS client to use (the shared one when null).
    explicit SearchDataViewController(NetRequestClient* client = nullptr, QObject* parent = nullptr);
    ~SearchDataViewController() override;

    QString video_id() const { return m_video_id; }
    void setVideo_id(const QString& videoId) { m_video_id = videoId; }
    QString search_key() const { return m_search_key; }
    void setSearch_key(const QString& key) { m_search_key = key; }
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index) { m_pageIndex = index; }

    // Today as the search window sees it (the local date unless set).
    void setTodaySource(std::function<QDate()> today) { m_today = std::move(today); }

    TableView* resultTable() const { return m_resultTable; }
    Label* headerLabel() const { return m_headerLabel; }
    const QList<ProgramObjectPtr>& resultDataArr() const { return m_resultDataArr; }
    int nowIndex() const { return m_nowIndex; }
    // The two no-result labels; null until first needed.
    Label* noResultLabel() const { return m_noResultLabel; }
    Label* noResultHintLabel() const { return m_noResultHintLabel; }

    // Requests page pageIndex; a request still running is cancelled.
    void searchData();
    // Shows the no-result texts.
    void nullResult();

    // The request's arguments for a page.
    static QVariantMap searchParameters(const QString& searchKey, const QString& videoId, int page, const QDate& today);

    // TableViewDataSource
    int numberOfRowsInSection(TableView* view, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    // TableViewDelegate
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void pageArrived(int page, const QVariant& result);
    void pageFailed();
    void endRefreshing();
    void refreshFromFirstPage();
    void loadNextPage();
    void showToast(const QString& text);
    void updateNoResult();

    std::function<QDate()> m_today;
    QString m_video_id;
    QString m_search_key;
    int m_pageIndex = 0;
    int m_nowIndex = -1;
    QList<ProgramObjectPtr> m_resultDataArr;
    RequestHandlePtr m_searchRequest; // the latest page asked for; an older one is cancelled
    QPointer<TableView> m_resultTable;
    QPointer<Label> m_headerLabel;
    QPointer<Label> m_noResultLabel;
    QPointer<Label> m_noResultHintLabel;
};
