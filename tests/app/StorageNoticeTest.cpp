// The notice that nothing will be kept: told once a run in the window, over
// the start-up advertisement, when the client's folders are refused, whether
// before the window stands or after, on the main thread or a pool thread.
#include "AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/StorageNotice.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace apptest;

namespace {

const QString ScreenshotDir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

QList<AlertView*> notices()
{
    QList<AlertView*> out;
    for (AlertView* alert : AlertView::visibleAlerts())
        if (alert->title() == StorageNotice::Title)
            out.append(alert);
    return out;
}

struct Stage {
    UIClockScope clock{0.0};
    LoopbackCms cms;
    QTemporaryDir dir;
    std::unique_ptr<AppDelegate> app;

    Stage()
    {
        forgetRefusedFolders();
        // A folder others may write in: whatever is saved there is refused.
        ::mkdir(QFile::encodeName(dir.filePath("open")).constData(), 0700);
        ::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0777);
    }

    ~Stage()
    {
        app.reset();
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismiss();
        UIClockScope::drain();
        forgetRefusedFolders();
    }

    void launch()
    {
        AppDelegate::Options options;
        options.checkStoreVersion = false;
        options.openListener = [] {};
        options.closeListener = [] {};
        options.requestClient = cms.client.get();
        options.userDefaults = cms.defaults.get();
        app = std::make_unique<AppDelegate>(options);
        EXPECT_TRUE(app->didFinishLaunchingWithOptions());
        UITest::ensureWindow(app->window());
    }

    // A save into the refused folder, on a pool thread as a background save is.
    void refuseInBackground(const QString& name)
    {
        UserDefaults defaults(dir.filePath("open/" + name + "/user-defaults.dat"));
        defaults.setObject(QStringLiteral("v"), "k");
        defaults.synchronizeInBackground();
        QThreadPool::globalInstance()->waitForDone();
    }
};

TEST(StorageNotice, ARefusedFolderIsToldOnceInTheWindow)
{
    Stage s;
    s.launch();
    settle();
    EXPECT_TRUE(notices().isEmpty()) << "nothing is told while the folders are used";

    s.refuseInBackground("a");
    ASSERT_TRUE(waitUntil([] { return !notices().isEmpty(); }));
    AlertView* notice = notices().first();
    EXPECT_EQ(notice->message(), StorageNotice::Message);
    ASSERT_EQ(notice->numberOfButtons(), 1);
    EXPECT_EQ(notice->buttonTitleAtIndex(0), StorageNotice::Button);
    EXPECT_EQ(notice->window(), s.app->window()->window());
    EXPECT_TRUE(UITest::saveScreenshot(s.app->window(), ScreenshotDir + "storage_notice.png"));

    // Later refusals, before and after the notice is gone, tell nothing more.
    s.refuseInBackground("b");
    EXPECT_FALSE(makePrivateDirectory(s.dir.filePath("open")));
    settle();
    EXPECT_EQ(notices().size(), 1);
    notice->tapButton(0);
    s.refuseInBackground("c");
    EXPECT_FALSE(writePrivateFile(s.dir.filePath("open/d/search.out"), "x"));
    settle();
    EXPECT_TRUE(notices().isEmpty());
}

// Refused while the store is read at start-up: the notice comes once the
// window stands, above the advertisement that covers it.
TEST(StorageNotice, ARefusalBeforeTheWindowIsToldOverTheAdvertisement)
{
    Stage s;
    EXPECT_FALSE(makePrivateDirectory(s.dir.filePath("open")));
    s.launch();
    ASSERT_TRUE(waitUntil([] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices().size(), 1);
    AlertView* notice = notices().first();
    ImageView* ad = s.app->adView();
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(notice->parentWidget(), ad->parentWidget());
    const QObjectList stack = ad->parentWidget()->children();
    EXPECT_GT(stack.indexOf(notice), stack.indexOf(ad)) << "the notice lies above the advertisement";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(UITest::saveScreenshot(s.app->window(), ScreenshotDir + "storage_notice_over_ad.png"));
    settle();
    EXPECT_EQ(notices().size(), 1);
}

} // namespace
