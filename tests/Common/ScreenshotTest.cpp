// Screenshots of the base screen, a toast, the loading overlay, the retry page
// and the indexed grid, written to the build folder's screenshots/ for a
// person to look at.
#include "Common/AppConfig.h"
#include "Common/BaseViewController.h"
#include "Common/CustomCollectionView.h"
#include "Common/RemindPage.h"
#include "Common/ShareMethods.h"
#include "support/ui/UIClockScope.h"
#include "support/ui/UITest.h"
#include "uikit/AlertView.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/UIImage.h"
#include "uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// VEXO_BUILD_DIR must expand to a string literal, since it is joined to the folder name by
// adjacent-literal concatenation.
const QString Dir = QStringLiteral(VEXO_BUILD_DIR "/screenshots/");

// Three tabs, each wrapped in a navigation controller. screen is the middle tab, which is
// selected, so the tests draw into the view that is on screen.
struct App {
    UIClockScope clock;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    TabBarController* tab = new TabBarController;
    BaseViewController* screen = new BaseViewController;

    App()
    {
        auto* home = new BaseViewController;
        home->setTitle("精选");
        screen->setTitle("直播");
        auto* account = new BaseViewController;
        account->setTitle("账户");
        QList<ViewController*> tabs;
        // The middle tab reuses the home icon; only the third tab has its own image.
        const QList<QPair<ViewController*, QString>> items{{home, "home_icon"}, {screen, "home_icon"}, {account, "account_icon"}};
        for (const auto& [vc, icon] : items) {
            auto* nav = new NavigationController(vc);
            nav->navigationBar()->setBackgroundImage(UIImage::imageNamed("header_ios7"));
            nav->tabBarItem()->setTitle(vc->title());
            nav->tabBarItem()->setImage(UIImage::imageNamed(icon));
            tabs << nav;
        }
        tab->setViewControllers(tabs);
        // The tab bar background is scaled to the landscape screen width by the tab bar height, so
        // it covers the bar exactly.
        tab->tabBar()->setBackgroundImage(UIImage::imageNamed("tab_bg").scaled(LandscapeScreenWidth, TabBar::Height));
        tab->tabBar()->setSelectionIndicatorImage(UIImage::imageNamed("tabbar_item_bg_selected"));
        window->setRootViewController(tab);
        tab->setSelectedIndex(1);
        window->makeKeyAndVisible();
        UITest::ensureWindow(window.get());
    }
    // ASSERT_TRUE inside this helper only leaves shoot, so a failed save is reported but the
    // calling test keeps running.
    void shoot(const QString& name) { ASSERT_TRUE(UITest::saveScreenshot(window.get(), Dir + name)); }
};

TEST(Screenshots, BaseScreenToastLoadingAndAlert)
{
    App app;
    app.shoot("base_screen.png");
    ShareMethods::showToastBy("频道不存在，请查看数据是否配置正确", app.screen->view());
    // Half a second in, the toast has finished fading in. The further 2 seconds go past its
    // 1.5-second stay and its fade, so the loading overlay is shot without it.
    app.clock.advance(0.5);
    app.shoot("toast.png");
    app.clock.advance(2);
    AppConfig::shareConfig().showLoadingViewIntoSuperView(app.screen->view());
    app.shoot("loading_overlay.png");
    // The overlay is removed before the alert is shown, so the alert screenshot contains only the
    // alert.
    AppConfig::shareConfig().hiddenLoadingViewBySuperView(app.screen->view());
    auto* alert = new AlertView("删除收藏", "您确定要删除此频道吗？", nullptr, "取消", {"确定"});
    alert->show();
    app.shoot("alert.png");
    alert->tapButton(0);
    auto* pushed = new BaseViewController;
    pushed->setTitle("多屏互动");
    // The push is not animated, so the next screenshot shows the pushed screen in its final place.
    app.screen->navigationController()->pushViewController(pushed, false);
    pushed->needBackBtn();
    pushed->setCustomRightButtonBy(QPixmap());
    app.shoot("pushed_screen.png");
}

TEST(Screenshots, RetryPage)
{
    App app;
    // Setting a click block is what installs the retry page. requestFailed then shows it; an empty
    // block is enough for a picture.
    RemindPage::setRemindPageClickBlock(app.screen->view(), [] {});
    RemindPage::requestFailed(app.screen->view());
    app.shoot("retry_page.png");
}

class Tile : public CollectionViewCell {
public:
    Tile()
    {
        setBackgroundColor(Qt::white);
        setCornerRadius(4);
        setBorder(1, QColor(221, 226, 228));
        label = new Label(this);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFont(Font::boldSystem(16));
        label->setTextColor(ThemeColor);
    }
    // The label covers the whole cell, so centred text is centred in the tile.
    void resizeEvent(QResizeEvent*) override { label->setGeometry(rect()); }
    Label* label;
};

class Header : public CollectionReusableView {
public:
    Header()
    {
        setBackgroundColor(QColor(228, 228, 228));
        label = new Label(this);
        label->setFont(Font::boldSystem(16));
    }
    // The header text starts 10 points in from the left edge and is as tall as the header.
    void resizeEvent(QResizeEvent*) override { label->setGeometry(10, 0, width() - 10, height()); }
    Label* label;
};

class Grouped : public CollectionViewDataSource, public CustomCollectionViewIndexDelegate {
public:
    CustomCollectionView* grid = nullptr;
    int numberOfSectionsInCollectionView(CollectionView*) override { return int(grid->sectionsArr.size()); }
    // Item counts cycle 3, 4, 5 across sections; for example section 4 has 4 + 0 = ... 3 + 4 % 3 =
    // 4 items.
    int numberOfItemsInSection(CollectionView*, int s) override { return 3 + s % 3; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* v, const IndexPath& ip) override
    {
        // The static_cast relies on "LiveCell" being registered with Tile in this test; another
        // registered class would make it invalid.
        auto* c = static_cast<Tile*>(v->dequeueReusableCell("LiveCell", ip));
        c->label->setText(QStringLiteral("%1 频道 %2").arg(grid->sectionsArr.value(ip.section)).arg(ip.item + 1));
        return c;
    }
    CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* v, const QString& kind,
                                                              const IndexPath& ip) override
    {
        // Likewise relies on "LiveSectionHeader" being registered with Header for the header kind.
        auto* h = static_cast<Header*>(v->dequeueReusableSupplementaryView(kind, "LiveSectionHeader", ip));
        h->label->setText(grid->sectionsArr.value(ip.section));
        return h;
    }
    QStringList sectionIndexTitlesForCustomCollectionView(CustomCollectionView* g) override { return g->sectionsArr; }
};

TEST(Screenshots, IndexedGrid)
{
    App app;
    QWidget* page = app.screen->view();
    CollectionViewFlowLayout layout;
    layout.itemSize = QSize(150, 60);
    layout.minimumLineSpacing = 10;
    layout.headerReferenceSize = QSize(348, 20);
    layout.sectionInset = QMargins(11, 13, 26, 13);
    auto* grid = new CustomCollectionView(layout, page);
    // The grid is 348 points wide and placed flush against the right edge of the landscape screen.
    grid->setGeometry(LandscapeScreenWidth - 348, 0, 348, page->height());
    grid->registerCellClass<Tile>("LiveCell");
    grid->registerSupplementaryClass<Header>(CollectionView::SectionHeader, "LiveSectionHeader");
    Grouped source;
    source.grid = grid;
    grid->setDataSource(&source);
    grid->setIndexDelegate(&source);
    // Stepping by two from 'A' gives A, C, E and so on up to Y, 13 letters; "#" makes 14 sections.
    for (char c = 'A'; c <= 'Z'; c += 2)
        grid->sectionsArr << QString(QChar(c));
    grid->sectionsArr << "#";
    grid->show();
    grid->setShowIndexOrNot(true);
    grid->reloadData();
    app.shoot("indexed_grid.png");
    // 4.5 row heights is the middle of row 4. Counting A, C, E, G, I, that is section 4, "I",
    // which the offset check below expects.
    UITest::tap(grid->indexStrip(), QPoint(12, int(grid->indexStrip()->rowHeight() * 4.5)));
    app.shoot("indexed_grid_after_tap.png");
    EXPECT_EQ(grid->contentOffset().y(), grid->frameForItem({4, 0}).top());
}

} // namespace
