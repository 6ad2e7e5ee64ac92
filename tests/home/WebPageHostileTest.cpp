// The web tab in Chromium (offscreen, loopback only, from the client's module)
// against hostile pages: a page that tries to take the tab to local files, its
// source or other non-web addresses; a page that opens dialogs in a loop; a page
// that asks to be kept when the user leaves; a page that opens the file chooser.
// No modal box may ever hold the window: a watch closes any that opens and
// counts it. Screenshots go to <build>/screenshots/.
#include "home/DiscoverViewController.h"
#include "home/WebViewModule.h"
#include "PageDialogs.h"
#include "PageScript.h"
#include "support/DemoApp.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"
#include "support/WebViewLinks.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Closes every modal box that opens (Qt's own dialogs run a loop of their own
// over the whole window) and counts them.
struct ModalWatch {
    int modals = 0;
    QTimer timer;
    ModalWatch()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++modals;
                modal->close();
            }
        });
        timer.start();
    }
};

TestHttpServer::Response html(const QByteArray& body)
{
    TestHttpServer::Response r;
    r.contentType = "text/html; charset=utf-8";
    r.body = "<!doctype html><meta charset=utf-8><body style='margin:0;height:2000px'>" + body;
    return r;
}

// The application's tab bar against the demo CMS, its web tab on a page of the
// test's server, its web views from the client's module; Chromium reaches
// nothing but loopback.
struct HostileWeb : DemoApp {
    TestHttpServer pages;
    WebViewModule module{QStringLiteral(VEXO_WEBENGINE_MODULE)};
    WebViewLinks links{[this] { return module.createWebView(); }};
    QPointer<DiscoverViewController> web;
    ModalWatch watch;

    HostileWeb()
        : DemoApp(1.0)
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=http://127.0.0.1:1");
        democms::CmsOptions options;
        options.makeMissingStreams = false;
        startCms(options);
        EXPECT_TRUE(pages.listen());
    }
    ~HostileWeb()
    {
        quit();
    }

    // The web tab shows the page at path.
    bool open(const QString& path)
    {
        if (!openTabs())
            return false;
        web = qobject_cast<DiscoverViewController*>(tab(2)->viewControllers().value(0));
        if (!web)
            return false;
        auto item = std::make_shared<FancyItemObject>(*web->fanDiscoverItemObject());
        item->url = pages.baseUrl() + path;
        web->setFanDiscoverItemObject(item);
        tabs->setSelectedIndex(2);
        return waitUntil([&] { return engine() && engine()->url().path() == path && !engine()->page()->isLoading(); },
                         30000)
            && script("document.readyState").toString() == "complete";
    }

    // The web tab starts over on the page at path.
    bool reopen(const QString& path)
    {
        web->loadWebView();
        return waitUntil([&] { return engine() && engine()->url().path() == path && !engine()->page()->isLoading(); },
                         30000)
            && script("document.readyState").toString() == "complete";
    }
    QWebEngineView* engine() const
    {
        WebView* view = web ? web->requestWebView() : nullptr;
        return view ? view->findChild<QWebEngineView*>() : nullptr;
    }
    QVariant script(const QString& code) { return runPageScript(engine()->page(), code); }
    QList<QWidget*> dialogs() const { return shownPageDialogs(web->view()); }
    QString dialogText() const { return shownPageDialogText(web->view()); }
    // A tap on the page at a point of the element the selector finds.
    void tapElement(const QString& selector)
    {
        const QVariantList box = script(QStringLiteral("(() => { const r = document.querySelector('%1')"
                                                       ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                                       " r.top + r.height / 2]; })()")
                                            .arg(selector))
                                     .toList();
        ASSERT_EQ(box.size(), 2) << selector.toStdString();
        UITest::tap(engine(), QPoint(box[0].toInt(), box[1].toInt()));
    }
};

TEST(WebPageHostile, PagesOfTheTabReadNoLocalFiles)
{
    HostileWeb s;
    s.pages.route("/index.html", html("<title>首页</title>"));
    ASSERT_TRUE(s.open("/index.html"));
    QWebEngineSettings* settings = s.engine()->page()->settings();
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
}

// Records the addresses the desktop was asked to open.
class DesktopOpens : public QObject {
    Q_OBJECT
public:
    explicit DesktopOpens(const QStringList& schemes)
        : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopOpens() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QStringList m_schemes;
};

TEST(WebPageHostile, APageCannotTakeTheTabToANonWebAddress)
{
    struct Attempt {
        const char* name;
        std::function<void(HostileWeb&)> run;
    };
    auto script = [](const char* code) {
        return [code](HostileWeb& s) { s.engine()->page()->runJavaScript(QString::fromLatin1(code)); };
    };
    auto tap = [](const char* selector) { return [selector](HostileWeb& s) { s.tapElement(selector); }; };
    const Attempt attempts[] = {
        {"to a file", script("location.href = 'file:///etc/passwd'")},
        {"to a file, in a new window", script("window.open('file:///etc/passwd')")},
        {"to a file's source", script("location.href = 'view-source:file:///etc/passwd'")},
        {"to a file's source, in a new window", script("window.open('view-source:file:///etc/passwd')")},
        {"to its own source", script("location.href = 'view-source:' + location.href")},
        {"to an inline page, in a new window", script("window.open('data:text/html,<title>data</title>')")},
        {"to mail", script("location.href = 'mailto:someone@127.0.0.1'")},
        {"to a scheme of another program", script("location.href = 'vexo-test:run'")},
        {"a mail link", tap("#mail")},
        {"a link to a scheme of another program", tap("#other")},
        {"to its source from the context menu",
         [](HostileWeb& s) { s.engine()->page()->triggerAction(QWebEnginePage::ViewSource); }},
    };
    DesktopOpens desktop({"mailto", "vexo-test"});
    HostileWeb s;
    s.pages.route("/index.html", html("<title>首页</title><p>operator</p><p style='font-size:60px'>"
                                      "<a id=mail href='mailto:someone@127.0.0.1'>mail</a> "
                                      "<a id=other href='vexo-test:run'>run</a></p>"));
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        if (!s.web)
            ASSERT_TRUE(s.open("/index.html"));
        else
            ASSERT_TRUE(s.reopen("/index.html"));
        attempt.run(s);
        settle(1500);
        ASSERT_NE(s.engine(), nullptr);
        const QUrl url = s.engine()->url();
        EXPECT_TRUE(url.isEmpty() || url.scheme() == "about" || WebView::isWebAddress(url)) << url.toString().toStdString();
        bool done = false;
        QString text;
        s.engine()->page()->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
        EXPECT_FALSE(text.contains("root:")) << "a local file is shown";
        EXPECT_FALSE(text.contains("qvs_token")) << "the page's source is shown";
    }
    EXPECT_TRUE(desktop.opened.isEmpty()) << "the desktop opened " << desktop.opened.value(0).toString().toStdString();
    EXPECT_EQ(s.watch.modals, 0);
}

TEST(WebPageHostile, DialogsInALoopShowInTheTabAndNeverHoldTheWindow)
{
    HostileWeb s;
    s.pages.route("/loop.html",
                  html("<title>对话</title><h1 style='text-align:center'>每日活动</h1><script>"
                       "window.answers = [confirm('确定吗？'), prompt('名字？', '观众')];"
                       "for (let i = 0; i < 200; ++i) alert('第' + i + '次');"
                       "window.answers.push(confirm('还确定吗？'), prompt('再说一次？', '观众'));"
                       "document.title = '完成';"
                       "</script>"));
    ASSERT_TRUE(s.open("/loop.html"));
    ASSERT_TRUE(waitUntil([&] { return s.engine()->title() == "完成"; }, 30000));
    EXPECT_EQ(s.watch.modals, 0) << "no modal box";
    EXPECT_EQ(s.script("JSON.stringify(window.answers)").toString(), "[false,null,false,null]")
        << "answered at once: a confirm as no, a prompt as cancelled";

    // One dialog shows, in the tab; the tab bar switches tabs meanwhile.
    ASSERT_EQ(s.dialogs().size(), 1);
    EXPECT_EQ(s.dialogText(), "确定吗？");
    s.run(0.5);
    s.shoot("web_tab_dialog.png");
    UITest::tap(s.tabs->tabBar()->itemView(0));
    EXPECT_EQ(s.tabs->selectedIndex(), 0);
    UITest::tap(s.tabs->tabBar()->itemView(2));
    EXPECT_EQ(s.tabs->selectedIndex(), 2);

    // Three in a row, and the page's further dialogs are dropped.
    QStringList shown;
    while (!s.dialogs().isEmpty()) {
        shown << s.dialogText();
        UITest::tap(s.dialogs()[0]->findChild<QWidget*>(QStringLiteral("pageDialogButton")));
        UIClockScope::drain();
    }
    EXPECT_EQ(shown, QStringList({"确定吗？", "名字？", "第0次"}));
    s.script("alert('又一次')");
    settle(300);
    EXPECT_TRUE(s.dialogs().isEmpty());
    EXPECT_EQ(s.watch.modals, 0);
}

TEST(WebPageHostile, APageThatAsksToBeKeptIsLeftWithoutAQuestion)
{
    HostileWeb s;
    s.pages.route("/keep.html", html("<title>挽留</title><script>"
                                     "onbeforeunload = e => { e.preventDefault(); e.returnValue = '别走'; };"
                                     "</script><a href='next.html' style='font-size:60px'>下一页</a>"));
    s.pages.route("/next.html", html("<title>下一页</title>"));
    ASSERT_TRUE(s.open("/keep.html"));
    // The page holds a user's gesture, so Chromium asks before leaving it.
    UITest::tap(s.engine(), QPoint(500, 400));
    ASSERT_NO_FATAL_FAILURE(s.tapElement("a"));
    EXPECT_TRUE(waitUntil([&] { return s.engine()->title() == "下一页"; }, 10000));
    EXPECT_TRUE(s.dialogs().isEmpty());
    EXPECT_EQ(s.watch.modals, 0);
}

TEST(WebPageHostile, APageOpensNoFileChooser)
{
    HostileWeb s;
    s.pages.route("/file.html", html("<title>文件</title><input type=file style='width:600px;height:200px'>"
                                     "<script>document.querySelector('input').onchange = () => document.title ="
                                     " 'chosen';</script>"));
    ASSERT_TRUE(s.open("/file.html"));
    ASSERT_NO_FATAL_FAILURE(s.tapElement("input"));
    settle(1500);
    EXPECT_EQ(s.watch.modals, 0);
    EXPECT_EQ(s.engine()->title(), "文件");
}

} // namespace

#include "WebPageHostileTest.moc"
