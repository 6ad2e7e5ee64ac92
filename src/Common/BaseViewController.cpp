/*
 * Builds the common bar of a screen: a non-interactive logo on the left, and search and
 * multi-screen buttons on the right separated by a fixed-width gap view. The search and
 * remote-control screens are asked of AppLinks::current at tap time, so a null answer simply ends
 * the action. Custom bar items capture the screen through a QPointer. The destructor removes the
 * screen as an observer from the default NotificationCenter.
 */
#include "Common/BaseViewController.h"

#include "Common/GivenClient.h"
#include "Common/AppLinks.h"
#include "net/NetRequestClient.h"

#include "uikit/Control.h"
#include "uikit/NavigationController.h"
#include "uikit/UIImage.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>

namespace {
// Sizes the button to its image, so the bar lays it out at the image's own size; its objectName is
// the image name.
Button* imageButton(const QString& name)
{
    auto* b = new Button;
    const QPixmap img = UIImage::imageNamed(name);
    b->setImage(img);
    b->resize(img.size());
    b->setObjectName(name);
    return b;
}
} // namespace

BaseViewController::BaseViewController(QObject* parent)
    : ViewController(parent)
{
}

BaseViewController::BaseViewController(NetRequestClient* client, QObject* parent)
    : ViewController(parent)
    , m_client(client)
{
}

BaseViewController::~BaseViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Resolves the client at each call, so a later setRequestClient takes effect on the next request.
NetRequestClient& BaseViewController::client() const
{
    return givenOrSharedClient(m_client);
}

void BaseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A View gets the colour through its own setter; any other widget gets it through
    // UI::setBackgroundColor.
    if (auto* v = qobject_cast<View*>(view()))
        v->setBackgroundColor(backgroundColor());
    else
        UI::setBackgroundColor(view(), backgroundColor());
    addBaseElements();
}

void BaseViewController::addBaseElements()
{
    Button* logo = imageButton(QStringLiteral("logo"));
    UI::setUserInteractionEnabled(logo, false);
    navigationItem()->setLeftBarButtonItems({BarButtonItem::withCustomView(logo)});

    Button* search = imageButton(QStringLiteral("search_btn"));
    connect(search, &Control::touchUpInside, this, [this] { showSearch(); });
    const QPixmap multiImage = UIImage::imageNamed(QStringLiteral("multi_screen_btn"));
    auto* gap = new View;
    gap->setObjectName(QStringLiteral("multiScreenGap"));
    // The gap is MultiScreenGap (20) wide and as tall as the multi-screen image, and it takes no
    // touches, so it only spaces the two buttons.
    gap->resize(MultiScreenGap, multiImage.height());
    UI::setUserInteractionEnabled(gap, false);
    Button* multi = imageButton(QStringLiteral("multi_screen_btn"));
    connect(multi, &Control::touchUpInside, this, [this] { goToMultiVC(); });
    navigationItem()->setRightBarButtonItems({BarButtonItem::withCustomView(search), BarButtonItem::withCustomView(gap),
                                              BarButtonItem::withCustomView(multi)});
}

void BaseViewController::showSearch()
{
    ViewController* search = AppLinks::current().makeSearchScreen();
    if (!search)
        return;
    // Search gets its own navigation controller so it is presented modally with its own bar and
    // background image.
    auto* nav = new NavigationController(search);
    nav->navigationBar()->setBackgroundImage(UIImage::imageNamed(QStringLiteral("header_ios7")));
    presentViewController(nav, true);
}

void BaseViewController::goToMultiVC()
{
    NavigationController* nav = navigationController();
    // Without a navigation stack there is nowhere to push, so the tap does nothing.
    if (!nav)
        return;
    ViewController* multi = AppLinks::current().makeRemoteControlScreen();
    if (!multi)
        return;
    multi->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(multi, true);
}

void BaseViewController::needBackBtn()
{
    Button* back = imageButton(QStringLiteral("back"));
    connect(back, &Control::touchUpInside, this, [this] { clickLeftButton(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-30), BarButtonItem::withCustomView(back)});
}

void BaseViewController::clickLeftButton()
{
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void BaseViewController::setCustomLeftButtonBy(const QPixmap& image)
{
    // A null image clears every left item, including the logo or a back button set earlier.
    if (image.isNull()) {
        navigationItem()->setLeftBarButtonItems({});
        return;
    }
    // The bar item's action may outlive the screen; the QPointer turns a late tap into nothing.
    QPointer<BaseViewController> self(this);
    navigationItem()->setLeftBarButtonItems({BarButtonItem::withImage(image, [self] {
        if (self)
            self->clickLeftButton();
    })});
}

void BaseViewController::setCustomRightButtonBy(const QPixmap& image)
{
    if (image.isNull()) {
        navigationItem()->setRightBarButtonItems({});
        return;
    }
    // Same guard as the left button: a tap after the screen is gone calls nothing.
    QPointer<BaseViewController> self(this);
    navigationItem()->setRightBarButtonItems({BarButtonItem::withImage(image, [self] {
        if (self)
            self->clickRightButton();
    })});
}

void BaseViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    m_isInMyView = true;
}

void BaseViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    m_isInMyView = false;
}
