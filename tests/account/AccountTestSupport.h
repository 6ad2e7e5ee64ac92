// Shared helpers of the account form tests: a small host as the program would
// build it (a window whose root tab bar holds a screen with the favourites
// placeholder over a grid stand-in, and the account tab with the account form),
// a canned CMS whose account replies the test sets, the demo CMS in this
// process, and reading the toasts a view shows.
#pragma once

#include "Common/AppConfig.h"
#include "Common/LoadingView.h"
#include "DemoCms.h"
#include "account/AccountViewController.h"
#include "account/PersonalInfoView.h"
#include "model/ItemObject.h"
#include "model/UserObect.h"
#include "platform/NotificationCenter.h"
#include "screenkit/NoCollectView.h"
#include "support/CannedReplies.h"
#include "support/CmsSession.h"
#include "support/ScreenLinks.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Control.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ProgressHUD.h"
#include "uikit/TabBarController.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QTest>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace accounttest {

// The texts of the toasts shown in a view, oldest first.
inline QStringList toasts(QWidget* view)
{
    QStringList texts;
    if (!view)
        return texts;
    for (ProgressHUD* hud : view->findChildren<ProgressHUD*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        texts << hud->labelText();
    return texts;
}

inline QString lastToast(QWidget* view)
{
    const QStringList all = toasts(view);
    return all.isEmpty() ? QString() : all.last();
}

inline void clearToasts(QWidget* view)
{
    if (view)
        qDeleteAll(view->findChildren<ProgressHUD*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly));
}

// Whether the loading overlay shows in a view.
inline bool loadingShown(QWidget* view)
{
    QWidget* overlay = view ? UI::viewWithTag(view, AppConfig::LoadingViewTag) : nullptr;
    return overlay && overlay->isVisible();
}

// The words of the loading overlays that appear in a view while the watch
// lives (however soon the reply takes them away again).
class LoadingWatch : public QObject {
public:
    explicit LoadingWatch(QWidget* view) { view->installEventFilter(this); }
    QStringList words;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto* overlay = qobject_cast<LoadingView*>(static_cast<QChildEvent*>(event)->child()))
                words << overlay->textLabel()->text();
        return false;
    }
};

// Counts "ReloadCollectDataNotification" while it lives.
struct NotificationCount {
    QObject owner;
    int count = 0;
    NotificationCount()
    {
        NotificationCenter::defaultCenter().addObserver(&owner, ReloadCollectDataNotification,
                                                        [this](const QVariant&) { ++count; });
    }
};

inline UserObectPtr makeUser(const QString& id, const QString& name, const QString& token = QStringLiteral("tok"))
{
    auto user = std::make_shared<UserObect>();
    user->id = id;
    user->name = name;
    user->token = token;
    return user;
}

inline ItemList oneFavourite()
{
    auto item = std::make_shared<ItemObject>();
    item->id = QStringLiteral("fav1");
    item->video_id = QStringLiteral("tv001");
    item->video_type = QStringLiteral("1");
    return {item};
}

// A CMS whose account replies the test chooses, per "qvs_func" (an empty
// state-0 reply for any function without one). The session knows its URL.
class CannedCms : public CmsSession {
public:
    CannedCms()
    {
        server.listen();
        // The server's thread may still answer while this object goes: the handler holds the replies.
        server.routeHandler(QStringLiteral("/account"), [replies = m_replies](const TestHttpServer::Request& request) {
            return replies.value(request.queryValue(QStringLiteral("qvs_func")),
                                 TestHttpServer::Response::json(R"({"state":0})"));
        });
        openCmsSession(server.hostAndPort());
        session->checkValidUrl = server.baseUrl() + QStringLiteral("/account");
    }
    ~CannedCms() { closeCmsSession(); }

    void reply(const QString& function, const TestHttpServer::Response& response)
    {
        m_replies.set(function, response);
    }
    void reply(const QString& function, const QByteArray& json) { reply(function, TestHttpServer::Response::json(json)); }

    QList<TestHttpServer::Request> requests(const QString& function) const
    {
        QList<TestHttpServer::Request> out;
        for (const auto& request : server.requestsForPath(QStringLiteral("/account")))
            if (request.queryValue(QStringLiteral("qvs_func")) == function)
                out << request;
        return out;
    }
    int requestCount() const { return int(server.requestsForPath(QStringLiteral("/account")).size()); }

    TestHttpServer server;

private:
    CannedReplies<> m_replies;
};

// The demo CMS in this process, with the client's session pointed at it; the
// SMS codes it would send and every request it answered are kept.
class DemoCmsSession : public CmsSession {
public:
    DemoCmsSession()
    {
        democms::CmsOptions options;
        options.port = 0;
        options.makeMissingStreams = false;
        options.smsOutbox = [this](const QString& line) { smsLines << line; };
        cms = std::make_unique<democms::DemoCms>(options);
        QObject::connect(cms.get(), &democms::DemoCms::served, cms.get(),
                         [this](const democms::HttpRequest& request, int) { served << request; });
        EXPECT_TRUE(cms->start()) << cms->errorString().toStdString();
        openCmsSession(QStringLiteral("127.0.0.1:%1").arg(cms->port()));
    }
    ~DemoCmsSession() { closeCmsSession(); }

    // The code of the last SMS the CMS sent.
    QString lastCode() const
    {
        static const QRegularExpression digits(QStringLiteral(":.*?([0-9]{6})"));
        return smsLines.isEmpty() ? QString() : digits.match(smsLines.last()).captured(1);
    }
    // The last request of a function.
    democms::HttpRequest lastRequest(const QString& function) const
    {
        for (auto it = served.crbegin(); it != served.crend(); ++it)
            if (it->value(QStringLiteral("qvs_func")) == function)
                return *it;
        return {};
    }

    std::unique_ptr<democms::DemoCms> cms;
    QStringList smsLines;
    QList<democms::HttpRequest> served;
};

// The program's frame around the forms: a window whose root tab bar holds a
// favourites screen (a grid stand-in under the placeholder) and the account
// tab with its account form in full mode.
struct Host {
    UIClockScope clock;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    TabBarController* tabs = new TabBarController;
    BaseViewController* favourites = new BaseViewController;
    AccountViewController* account = nullptr;
    QPointer<PersonalInfoView> form;
    QPointer<NoCollectView> placeholder;
    QPointer<Button> grid; // what lies under the placeholder
    int gridTaps = 0;

    explicit Host(NetRequestClient& client)
    {
        account = new AccountViewController(&client);
        favourites->setTitle(QStringLiteral("直播"));
        account->setTitle(QStringLiteral("账户"));
        auto* favouritesNav = new NavigationController(favourites);
        auto* accountNav = new NavigationController(account);
        favouritesNav->tabBarItem()->setTitle(QStringLiteral("直播"));
        accountNav->tabBarItem()->setTitle(QStringLiteral("账户"));
        tabs->setViewControllers({favouritesNav, accountNav});
        window->setRootViewController(tabs);
        tabs->setSelectedIndex(1);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());

        account->view();
        form = account->personalInfoView(); // the account tab's own form, in full mode

        QWidget* favouritesView = favourites->view();
        grid = new Button(favouritesView);
        grid->setGeometry(favouritesView->rect());
        QObject::connect(grid, &Control::touchUpInside, grid, [this] { ++gridTaps; });
        placeholder = new NoCollectView(QRect(297, 0, favouritesView->width() - 334, favouritesView->height() - 60),
                                        favouritesView, &client);
        UIClockScope::drain();
    }

    ~Host()
    {
        Animation::finishAll();
        window.reset();
        UIClockScope::drain();
    }

    QWidget* accountView() const { return account->view(); }
    void showFavourites() { tabs->setSelectedIndex(0); }
    void showAccount() { tabs->setSelectedIndex(1); }
    // The navigation bar's right items of the account screen, by title.
    QStringList accountRightItems() const
    {
        QStringList titles;
        for (BarButtonItem* item : account->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item->view()))
                titles << button->title(Control::Normal);
        return titles;
    }
};

// Types into a field as a user would (the field is emptied first), one key
// event per character, Chinese and other non-ASCII characters included.
inline void type(TextField* field, const QString& text)
{
    field->clear();
    UITest::tap(field);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

} // namespace accounttest
