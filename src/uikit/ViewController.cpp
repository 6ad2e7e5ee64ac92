/*
 * Manages a controller's lazily made root view, the parent and child tree of controllers, and
 * modal presentation. view() builds the view once through loadView and then viewDidLoad.
 * Appearance runs as a begin/end pair that walks down childrenForAppearance, and each callback
 * fires only on a real change of state. presentViewController lays the presented view over the
 * window, either full screen or as a centred box on a dimmed backdrop. When animated it slides up,
 * and the appearance transitions end when the slide finishes. finishDismissal reverses this and
 * frees the presented controller.
 */
#include "uikit/ViewController.h"

#include "platform/LogCategories.h"
#include "uikit/Animation.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/View.h"
#include "uikit/ViewHelpers.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// The dimmed backdrop of a form sheet: swallows touches, keeps the sheet's box
// centred and its view filling the box.
class SheetBackdrop : public View {
public:
    // Covers the whole host and filters its events, so the backdrop follows the host's size. Alpha
    // 102 of 255 dims the screen below to about 40 per cent.
    explicit SheetBackdrop(QWidget* host)
        : View(host)
    {
        setBackgroundColor(QColor(0, 0, 0, 102));
        UI::setActsAsControl(this, true);
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    QWidget* box = nullptr;

protected:
    // Accepting the press keeps it from reaching the widgets under the backdrop.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // Filters both the host and the box, whose filter is installed in presentViewController. Each
    // resize of the box stretches every subview, the presented view among them, to fill it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        if (watched == box && event->type() == QEvent::Resize)
            for (QWidget* child : UI::subviews(box))
                child->setGeometry(box->rect());
        return View::eventFilter(watched, event);
    }
};
} // namespace

ViewController::ViewController(QObject* parent)
    : QObject(parent)
{
}

// These are QPointers, so anything already destroyed reads as null. For a full-screen presentation
// the view and the container are one widget, and the second delete finds null.
ViewController::~ViewController()
{
    delete m_view.data();
    delete m_container.data();
    delete m_backdrop.data();
}

QWidget* ViewController::view()
{
    // m_loading blocks re-entry: a view() called from inside loadView returns the current,
    // possibly null, view instead of loading again.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        // A loadView override that sets no view still gets a plain View, so m_view is non-null
        // from here on.
        if (!m_view)
            setView(new View);
        // A hint set by a container or a presentation before the first load wins over the
        // landscape screen size, so viewDidLoad already sees a sized view.
        m_view->setGeometry(m_frameHint.isValid() ? m_frameHint
                                                  : QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight));
        m_loading = false;
        viewDidLoad();
        emit viewLoaded();
    }
    return m_view;
}

void ViewController::loadView()
{
    auto* v = new View;
    v->setBackgroundColor(Qt::white);
    setView(v);
}

void ViewController::setView(QWidget* view)
{
    m_view = view;
}

NavigationItem* ViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = new NavigationItem(this);
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

TabBarItem* ViewController::tabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = new TabBarItem(this);
        m_tabBarItem->setTitle(m_title);
    }
    return m_tabBarItem;
}

void ViewController::setTitle(const QString& title)
{
    // The two getters create the items if they are missing, so both items receive the title either
    // way.
    m_title = title;
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
}

NavigationController* ViewController::navigationController() const
{
    // Climbs m_parent, not presenters. A presented controller therefore finds only containers it
    // was itself added to.
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* tab = qobject_cast<TabBarController*>(p))
            return tab;
    return nullptr;
}

QList<ViewController*> ViewController::childrenForAppearance() const
{
    return m_children;
}

QRect ViewController::frameForChild(ViewController*) const
{
    return m_view ? m_view->rect() : QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight);
}

// Null and re-adding to the same parent are ignored. A child of another parent is first dropped
// from that parent's list, and the QObject parent then makes this controller own it.
void ViewController::addChildViewController(ViewController* child)
{
    if (!child || child->m_parent == this)
        return;
    child->removeFromParentViewController();
    child->m_parent = this;
    child->setParent(this);
    m_children.append(child);
}

void ViewController::removeFromParentViewController()
{
    // Only the controller lists change; the QObject parent and the view stay as they are.
    if (!m_parent)
        return;
    m_parent->m_children.removeAll(this);
    m_parent = nullptr;
}

// A repeated begin in the same direction returns here, which keeps each callback to one per change
// of state. Appearing loads the view first so viewWillAppear can use it.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (m_appearance == AppearanceState::Appearing || m_appearance == AppearanceState::Appeared)
            return;
        view();
        m_appearance = AppearanceState::Appearing;
        m_pendingAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappearing || m_appearance == AppearanceState::Disappeared)
            return;
        m_appearance = AppearanceState::Disappearing;
        m_pendingAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* child : childrenForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // Ending from a settled state does nothing and is not passed on to the children.
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_pendingAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_pendingAnimated);
    } else {
        return;
    }
    for (ViewController* child : childrenForAppearance())
        child->endAppearanceTransition();
}

// The top of the m_parent chain, which is the screen a full-screen presentation covers.
ViewController* ViewController::coveredRoot()
{
    ViewController* r = this;
    while (r->m_parent)
        r = r->m_parent;
    return r;
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller || controller == this)
        return;
    // Each presenter holds one presentation at a time; nesting goes through the presented
    // controller.
    if (m_presented) {
        qCWarning(lcUi, "a controller is already presented here; the new presentation is ignored");
        return;
    }
    QWidget* host = view()->window();
    ViewController* covered = coveredRoot();
    // Appearance calls are sent only when the covered tree is on screen; otherwise the views are
    // only placed.
    const bool onScreen = covered->isOnScreen();
    const bool fullScreen = controller->m_presentationStyle == PresentationStyle::FullScreen;

    m_presented = controller;
    controller->m_presenting = this;
    controller->setParent(this);

    QWidget* container = nullptr;
    QRect finalRect;
    if (fullScreen) {
        // Setting the hint before view() sizes a first load to the window; an already loaded view
        // is resized on the next lines.
        controller->m_frameHint = host->rect();
        QWidget* v = controller->view();
        v->setParent(host);
        v->setGeometry(host->rect());
        container = v;
        finalRect = host->rect();
    } else {
        auto* backdrop = new SheetBackdrop(host);
        auto* box = new View(backdrop);
        box->setBackgroundColor(Qt::white);
        box->setCornerRadius(6);
        backdrop->box = box;
        box->installEventFilter(backdrop);
        const QSize size = controller->m_preferredSize;
        // Centred in the host: the default 540x620 sheet in a 1024x768 window sits at (242, 74).
        finalRect = QRect((host->width() - size.width()) / 2, (host->height() - size.height()) / 2, size.width(),
                          size.height());
        box->setGeometry(finalRect);
        controller->m_frameHint = QRect(QPoint(0, 0), size);
        QWidget* v = controller->view();
        v->setParent(box);
        v->setGeometry(box->rect());
        v->show();
        controller->m_backdrop = backdrop;
        backdrop->show();
        backdrop->raise();
        container = box;
    }
    controller->m_container = container;
    if (fullScreen) {
        container->show();
        container->raise();
    }

    // Only full screen takes the covered controller off screen; a form sheet leaves it appeared
    // beneath.
    if (onScreen) {
        if (fullScreen)
            covered->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // The QPointers let the finishing step cope with either controller being deleted during the
    // slide.
    QPointer<ViewController> presented(controller);
    QPointer<ViewController> coveredGuard(covered);
    auto finish = [presented, coveredGuard, onScreen, fullScreen, completion](bool) {
        if (onScreen) {
            if (fullScreen && coveredGuard) {
                coveredGuard->endAppearanceTransition();
                // The covered view is hidden only after the slide, so it stays visible beneath the
                // moving view.
                if (coveredGuard->m_view && coveredGuard->m_view != presented->view())
                    coveredGuard->m_view->hide();
            }
            if (presented)
                presented->endAppearanceTransition();
        } else if (fullScreen && coveredGuard && coveredGuard->m_view) {
            coveredGuard->m_view->hide();
        }
        if (completion)
            completion();
    };
    if (animated) {
        // Starts with the container's top at the host's bottom edge and slides it up to finalRect.
        // A box at y 74 in a 768-high host starts at y 768.
        container->setGeometry(finalRect.translated(0, host->height() - finalRect.top()));
        Animation::Group(PresentDuration).frame(container, finalRect).start(finish);
    } else {
        finish(true);
    }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // Called on a presenter, it dismisses that presenter's own presentation. Otherwise it climbs
    // to the first controller that was presented and asks its presenter to dismiss it.
    if (m_presented) {
        finishDismissal(m_presented, animated, std::move(completion));
        return;
    }
    for (ViewController* c = this; c; c = c->m_parent) {
        if (c->m_presenting) {
            c->m_presenting->finishDismissal(c, animated, std::move(completion));
            return;
        }
    }
}

void ViewController::finishDismissal(ViewController* presented, bool animated, std::function<void()> completion)
{
    // Stale calls, or calls for a controller this one does not present, do nothing.
    if (!presented || presented != m_presented)
        return;
    // Whatever the presented one presented goes first.
    if (presented->m_presented)
        presented->finishDismissal(presented->m_presented, false, {});
    ViewController* covered = coveredRoot();
    const bool fullScreen = presented->m_presentationStyle == PresentationStyle::FullScreen;
    const bool onScreen = presented->isOnScreen();
    // For a form sheet, the widget that slides is the box, the presented view's parent.
    QWidget* container = fullScreen ? presented->view() : (presented->view() ? presented->view()->parentWidget() : nullptr);
    QPointer<QWidget> backdrop = presented->m_backdrop;
    // Cleared before the slide, so a second dismissal of the same controller is ignored and this
    // one can present again at once.
    m_presented = nullptr;

    // Shown before the slide so it is visible as the presented view moves away.
    if (fullScreen && covered->m_view)
        covered->m_view->show();
    if (onScreen) {
        presented->beginAppearanceTransition(false, animated);
        if (fullScreen)
            covered->beginAppearanceTransition(true, animated);
    }
    QPointer<ViewController> p(presented);
    QPointer<ViewController> coveredGuard(covered);
    auto finish = [p, coveredGuard, backdrop, onScreen, fullScreen, completion](bool) {
        if (onScreen) {
            if (p)
                p->endAppearanceTransition();
            if (fullScreen && coveredGuard)
                coveredGuard->endAppearanceTransition();
        }
        if (p) {
            if (p->m_view)
                p->m_view->hide();
            p->m_presenting = nullptr;
            // Freed later from the event loop; its destructor also deletes its view, its container
            // and, for a form sheet, its backdrop.
            p->deleteLater();
        }
        if (backdrop)
            backdrop->hide();
        if (completion)
            completion();
    };
    // Slides the container until its top reaches its parent's bottom edge. Without a parent widget
    // it finishes at once.
    if (animated && container && container->parentWidget()) {
        const QRect r = container->geometry();
        Animation::Group(PresentDuration)
            .frame(container, r.translated(0, container->parentWidget()->height() - r.top()))
            .start(finish);
    } else {
        finish(true);
    }
}
