/*
 * Runs a stack of view controllers under a navigation bar. BarButtonItem builds its button on
 * first use, NavigationItem owns the bar items and emits changed, and NavigationBar lays out the
 * current item on every change or resize. NavigationController keeps m_stack, places the
 * children's views in m_content below the bar and animates pushes and pops; EdgeSwipe drives an
 * interactive pop from the left edge. One transition runs at a time: push and pop first call
 * finishTransition to jump a running animation to its end, and m_transitioning keeps relayout from
 * moving views while an animation runs.
 */
#include "uikit/NavigationController.h"

#include "uikit/Animation.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/TabBarController.h"
#include "uikit/ViewHelpers.h"

#include <QPainter>
#include <QResizeEvent>

// ---------------------------------------------------------------------------
// BarButtonItem

BarButtonItem::BarButtonItem(Kind kind)
    : m_kind(kind)
{
}

BarButtonItem::~BarButtonItem()
{
    // This deletes the view whether it was built here or supplied as a custom view. The QPointer
    // reads null once the view is gone, and deleting null does nothing.
    delete m_view.data();
}

BarButtonItem* BarButtonItem::withCustomView(QWidget* view)
{
    auto* item = new BarButtonItem(Kind::CustomView);
    item->m_view = view;
    return item;
}

BarButtonItem* BarButtonItem::withImage(const QPixmap& image, std::function<void()> action)
{
    auto* item = new BarButtonItem(Kind::Image);
    item->m_image = image;
    item->action = std::move(action);
    return item;
}

BarButtonItem* BarButtonItem::withTitle(const QString& title, std::function<void()> action)
{
    auto* item = new BarButtonItem(Kind::Title);
    item->m_title = title;
    item->action = std::move(action);
    return item;
}

BarButtonItem* BarButtonItem::fixedSpace(double width)
{
    auto* item = new BarButtonItem(Kind::FixedSpace);
    item->m_width = width;
    return item;
}

BarButtonItem* BarButtonItem::flexibleSpace()
{
    return new BarButtonItem(Kind::FlexibleSpace);
}

QWidget* BarButtonItem::view()
{
    // Space items never get a view and return null; any other item builds its button once and then
    // returns the cached one.
    if (m_view || m_kind == Kind::FixedSpace || m_kind == Kind::FlexibleSpace)
        return m_view;
    auto* b = new Button;
    if (m_kind == Kind::Image) {
        b->setImage(m_image);
        // Image buttons take the image's size; title buttons are sized to their text and set 30
        // high.
        b->resize(m_image.size());
    } else {
        b->setTitle(m_title);
        b->setTitleFont(Font::system(17));
        b->setTitleColor(Qt::white);
        b->setTitleColor(QColor(255, 255, 255, 90), Control::Highlighted);
        b->sizeToFit();
        b->resize(b->width(), 30);
    }
    // action is read when the button is tapped, so an action assigned after the button was built
    // still runs.
    connect(b, &Control::touchUpInside, this, [this] {
        if (action)
            action();
    });
    m_view = b;
    return b;
}

// ---------------------------------------------------------------------------
// NavigationItem

NavigationItem::NavigationItem(QObject* parent)
    : QObject(parent)
{
}

void NavigationItem::setTitle(const QString& title)
{
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view)
{
    // The old title view is deleted later unless the same view is set again.
    if (m_titleView && m_titleView != view)
        m_titleView->deleteLater();
    m_titleView = view;
    emit changed();
}

// Null items are skipped and kept items are reparented to this item. Old items that are in neither
// list are deleted, so an item moved from the left list to the right one survives; an item dropped
// from both is destroyed with its view.
void NavigationItem::adopt(QList<BarButtonItem*>& slot, const QList<BarButtonItem*>& items)
{
    const QList<BarButtonItem*> old = slot;
    slot.clear();
    for (BarButtonItem* item : items) {
        if (!item)
            continue;
        item->setParent(this);
        slot.append(item);
    }
    for (BarButtonItem* item : old)
        if (!m_left.contains(item) && !m_right.contains(item))
            delete item;
    emit changed();
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem*>& items)
{
    adopt(m_left, items);
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items)
{
    adopt(m_right, items);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item)
{
    setLeftBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

// ---------------------------------------------------------------------------
// NavigationBar

NavigationBar::NavigationBar(QWidget* parent)
    : View(parent)
{
    setBackgroundColor(ThemeColor);
    m_titleLabel = new Label(this);
    m_titleLabel->setFont(Font::boldSystem(20));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NavigationBar::setBackgroundImage(const QPixmap& image)
{
    m_background = image;
    update();
}

void NavigationBar::setItem(NavigationItem* item)
{
    // Setting the same item only lays it out again; a new item takes over the changed connection
    // from the old one.
    if (m_item == item) {
        layoutItems();
        return;
    }
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    if (item)
        connect(item, &NavigationItem::changed, this, &NavigationBar::layoutItems);
    layoutItems();
}

void NavigationBar::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    layoutItems();
}

void NavigationBar::layoutItems()
{
    // Everything placed last time is hidden first, so items that are no longer in the navigation
    // item vanish.
    for (const QPointer<QWidget>& w : std::as_const(m_shown))
        if (w)
            w->hide();
    m_shown.clear();
    m_titleLabel->setText(QString());
    if (!m_item)
        return;
    const int W = width();
    const int barTop = StatusBarHeight;
    // Items are centred in the part of the bar below the status bar.
    const int barHeight = height() - StatusBarHeight;
    auto place = [&](QWidget* v, int x) {
        if (v->parentWidget() != this)
            v->setParent(this);
        v->move(x, barTop + (barHeight - v->height()) / 2);
        v->show();
        v->raise();
        m_shown.append(v);
    };
    // measure adds the widths of fixed spaces and views, with ItemSpacing only between views and
    // not before the first one, and counts the flexible spaces. Items whose view() is null add
    // nothing.
    auto measure = [](const QList<BarButtonItem*>& items, int& flexCount) {
        int used = 0;
        bool first = true;
        flexCount = 0;
        for (BarButtonItem* item : items) {
            switch (item->kind()) {
            case BarButtonItem::Kind::FixedSpace:
                used += int(item->width());
                break;
            case BarButtonItem::Kind::FlexibleSpace:
                ++flexCount;
                break;
            default:
                if (QWidget* v = item->view()) {
                    used += (first ? 0 : ItemSpacing) + v->width();
                    first = false;
                }
            }
        }
        return used;
    };
    int leftFlex = 0;
    int rightFlex = 0;
    const auto left = m_item->leftBarButtonItems();
    const auto right = m_item->rightBarButtonItems();
    const int leftUsed = measure(left, leftFlex);
    const int rightUsed = measure(right, rightFlex);
    // The leftover width is shared equally by all flexible spaces on both sides. For example, if W
    // minus both margins is 360, with leftUsed 100, rightUsed 80 and ItemSpacing 8, free is 172
    // and two flexible spaces get 86 each; the integer division drops any remainder.
    const int free = std::max(0, W - 2 * EdgeMargin - leftUsed - rightUsed - (leftUsed && rightUsed ? ItemSpacing : 0));
    const int flexCount = leftFlex + rightFlex;
    const int flexWidth = flexCount > 0 ? free / flexCount : 0;

    int x = EdgeMargin;
    bool first = true;
    for (BarButtonItem* item : left) {
        if (item->kind() == BarButtonItem::Kind::FixedSpace) {
            x += int(item->width());
        } else if (item->kind() == BarButtonItem::Kind::FlexibleSpace) {
            x += flexWidth;
        } else if (QWidget* v = item->view()) {
            if (!first)
                x += ItemSpacing;
            place(v, x);
            x += v->width();
            first = false;
        }
    }
    const int leftEnd = x;
    // Right items are placed leftward from the right edge in list order, so the first right item
    // ends up rightmost.
    x = W - EdgeMargin;
    first = true;
    for (BarButtonItem* item : right) {
        if (item->kind() == BarButtonItem::Kind::FixedSpace) {
            x -= int(item->width());
        } else if (item->kind() == BarButtonItem::Kind::FlexibleSpace) {
            x -= flexWidth;
        } else if (QWidget* v = item->view()) {
            if (!first)
                x -= ItemSpacing;
            x -= v->width();
            place(v, x);
            first = false;
        }
    }
    const int rightStart = x;

    // A title view is centred across the whole bar, without keeping clear of the items, and
    // replaces the title label.
    if (QWidget* tv = m_item->titleView()) {
        if (tv->parentWidget() != this)
            tv->setParent(this);
        tv->move((W - tv->width()) / 2, barTop + (barHeight - tv->height()) / 2);
        tv->show();
        m_shown.append(tv);
        return;
    }
    m_titleLabel->setText(m_item->title());
    const int textW = m_titleLabel->sizeThatFits().width();
    int tx = (W - textW) / 2;
    int tw = textW;
    // Keep clear of the items.
    const int lo = leftEnd + ItemSpacing;
    const int hi = rightStart - ItemSpacing;
    // A title that would overlap the items is narrowed and shifted between them. For example, with
    // lo 100, hi 220, textW 150 and tx 85, tw becomes 120 and tx becomes 100.
    if (tx < lo || tx + tw > hi) {
        tw = std::min(tw, std::max(0, hi - lo));
        tx = std::clamp(tx, lo, std::max(lo, hi - tw));
    }
    m_titleLabel->setGeometry(tx, barTop, tw, barHeight);
    m_titleLabel->raise();
}

void NavigationBar::paintEvent(QPaintEvent* e)
{
    // Without a background image the bar paints as a View; with one, the image is stretched over
    // the whole bar instead.
    if (m_background.isNull()) {
        View::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_background);
}

// ---------------------------------------------------------------------------
// Back-swipe from the left edge

class NavigationController::EdgeSwipe : public TouchHandler {
public:
    explicit EdgeSwipe(NavigationController* nav)
        : m_nav(nav)
    {
    }
    QWidget* handlerView() const override { return m_nav->m_view; }
    int handlerPriority() const override { return 100; }

    bool touchBegan(const Touch& t) override
    {
        m_active = false;
        // A swipe is claimed only when there is something to pop, no transition is running, the
        // controller is on screen and nothing is presented, and only for touches that start within
        // EdgeSwipeWidth of the left edge.
        if (m_nav->m_stack.size() < 2 || m_nav->m_transitioning || !m_nav->isOnScreen() || m_nav->m_presented)
            return false;
        const QPointF p = t.pressLocationIn(m_nav->m_view);
        return p.x() >= 0 && p.x() < EdgeSwipeWidth;
    }
    bool touchShouldBegin(const Touch& t) override
    {
        const QPoint d = t.delta();
        // The swipe takes the touch over only once the rightward movement passes the tap slop and
        // exceeds the vertical movement.
        return d.x() > TouchRouter::TapSlop && d.x() > std::abs(d.y());
    }
    void touchTakenOver(const Touch& t) override
    {
        m_active = true;
        m_top = m_nav->m_stack.last();
        m_to = m_nav->m_stack.at(m_nav->m_stack.size() - 2);
        QWidget* toView = m_to->view();
        toView->setParent(m_nav->m_content);
        const QRect f = m_nav->frameForChild(m_to);
        // The revealed view starts 30% of its width to the left and catches up as the top view
        // slides right.
        toView->setGeometry(f.translated(-f.width() * 3 / 10, 0));
        toView->show();
        m_top->view()->raise();
        m_lastX = t.global.x();
        m_lastMs = t.ms;
        m_velocity = 0;
        update(t);
    }
    void touchMoved(const Touch& t) override
    {
        if (!m_active)
            return;
        const qint64 dt = t.ms - m_lastMs;
        if (dt > 0) {
            // Velocity is in pixels per second from the last two samples; for example, 12 px in 16
            // ms gives 750.
            m_velocity = (t.global.x() - m_lastX) * 1000.0 / double(dt);
            m_lastX = t.global.x();
            m_lastMs = t.ms;
        }
        update(t);
    }
    void touchEnded(const Touch& t) override
    {
        if (!m_active)
            return;
        touchMoved(t);
        m_active = false;
        const int dx = std::max(0, t.delta().x());
        // The swipe pops when dragged past the threshold or flung faster than 800 px/s. runPop is
        // told the pop is interactive, so it starts from where the drag left the views.
        if (m_top && m_to && (dx > EdgeSwipeThreshold || m_velocity > 800))
            m_nav->runPop(m_top, m_to, true, true);
        else
            snapBack();
    }
    void touchCancelled() override
    {
        if (!m_active)
            return;
        m_active = false;
        snapBack();
    }

private:
    void update(const Touch& t)
    {
        if (!m_top || !m_to)
            return;
        const QRect f = m_nav->frameForChild(m_top);
        // The clamp keeps the top view between its own frame and one full width to the right.
        const int dx = std::clamp(t.delta().x(), 0, f.width());
        m_top->view()->setGeometry(f.translated(dx, 0));
        const QRect tf = m_nav->frameForChild(m_to);
        const double progress = f.width() > 0 ? double(dx) / f.width() : 1.0;
        // For example, at progress 0.5 the revealed view sits 15% of its width to the left.
        m_to->view()->setGeometry(tf.translated(int(-tf.width() * 0.3 * (1.0 - progress)), 0));
    }
    void snapBack()
    {
        QPointer<ViewController> top(m_top);
        QPointer<ViewController> to(m_to);
        if (!top || !to)
            return;
        Animation::Group(0.25)
            .frame(top->view(), m_nav->frameForChild(top))
            .frame(to->view(), m_nav->frameForChild(to).translated(-m_nav->frameForChild(to).width() * 3 / 10, 0))
            .start([to](bool) {
                // After snapping back, only the revealed view is hidden again; the top view stays
                // where it was.
                if (to && to->view())
                    to->view()->hide();
            });
    }

    NavigationController* m_nav;
    QPointer<ViewController> m_top;
    QPointer<ViewController> m_to;
    bool m_active = false;
    int m_lastX = 0;
    qint64 m_lastMs = 0;
    double m_velocity = 0;
};

// ---------------------------------------------------------------------------
// NavigationController

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent)
{
    // The root is both the bottom of the stack and a child controller.
    if (root) {
        m_stack.append(root);
        attach(root);
    }
}

NavigationController::~NavigationController()
{
    // The bar is deleted here only when it never got a parent, that is when the view was never
    // loaded.
    if (m_bar && !m_bar->parent())
        delete m_bar;
}

void NavigationController::loadView()
{
    auto* v = new View;
    v->setBackgroundColor(Qt::white);
    m_content = new QWidget(v);
    // navigationBar() creates the bar on first use and then puts it in the view.
    navigationBar()->setParent(v);
    setView(v);
}

void NavigationController::viewDidLoad()
{
    m_edgeSwipe = std::make_unique<EdgeSwipe>(this);
    // The filter catches resizes of the view so that everything is laid out again.
    view()->installEventFilter(this);
    relayout();
    // Every controller in the stack gets its frame hint, but only the top one's view is loaded and
    // shown now.
    for (ViewController* vc : std::as_const(m_stack)) {
        vc->m_frameHint = frameForChild(vc);
        if (vc != topViewController())
            continue;
        QWidget* v = vc->view();
        v->setParent(m_content);
        v->setGeometry(frameForChild(vc));
        v->show();
    }
    updateBar();
}

NavigationBar* NavigationController::navigationBar()
{
    // Made before the view, so that the bar can be styled without loading
    // the screens under it.
    if (!m_bar)
        m_bar = new NavigationBar;
    return m_bar;
}

void NavigationController::attach(ViewController* controller)
{
    // A controller is first detached from any parent it had, so it is never a child of two
    // controllers.
    controller->removeFromParentViewController();
    controller->m_parent = this;
    controller->setParent(this);
    m_children.append(controller);
}

ViewController* NavigationController::visibleViewController() const
{
    if (m_presented)
        return m_presented;
    return topViewController();
}

bool NavigationController::hidesBottomBarFor(const ViewController* controller) const
{
    // The root at index 0 is skipped. Any pushed controller up to and including the given one that
    // hides the bar hides it for that controller. For example, with the stack root, A (hiding), B,
    // both A and B get true. For the root the loop never breaks, so any hiding controller in the
    // stack makes the answer true.
    for (int i = 1; i < m_stack.size(); ++i) {
        if (m_stack[i]->hidesBottomBarWhenPushed())
            return true;
        if (m_stack[i] == controller)
            break;
    }
    return false;
}

QRect NavigationController::frameForChild(ViewController* child) const
{
    // Before the view loads, frames are sized for the landscape screen.
    const int W = m_view ? m_view->width() : LandscapeScreenWidth;
    const int H = m_view ? m_view->height() : LandscapeScreenHeight;
    const int top = m_barHidden ? 0 : NavigationBar::Height;
    int bottom = 0;
    if (TabBarController* tab = tabBarController())
        if (!hidesBottomBarFor(child))
            bottom = tab->tabBarInset();
    return QRect(0, 0, W, std::max(0, H - top - bottom));
}

void NavigationController::relayout()
{
    if (!m_view)
        return;
    const int W = m_view->width();
    const int H = m_view->height();
    const int top = m_barHidden ? 0 : NavigationBar::Height;
    m_bar->setGeometry(0, 0, W, NavigationBar::Height);
    m_bar->setVisible(!m_barHidden);
    m_content->setGeometry(0, top, W, H - top);
    // Views are left alone during a transition so that relayout does not snap them out of their
    // animation.
    if (!m_transitioning)
        for (ViewController* vc : std::as_const(m_stack))
            if (vc->m_view)
                vc->m_view->setGeometry(frameForChild(vc));
}

bool NavigationController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        relayout();
    return ViewController::eventFilter(watched, event);
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    m_barHidden = hidden;
    relayout();
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    ViewController* top = topViewController();
    m_bar->setItem(top ? top->navigationItem() : nullptr);
}

void NavigationController::notifyTabBar()
{
    if (TabBarController* tab = tabBarController())
        tab->updateTabBarVisibility();
}

QList<ViewController*> NavigationController::childrenForAppearance() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

void NavigationController::finishTransition()
{
    if (m_finishTransition) {
        // The callback is moved out and cleared before it runs, so what it sets during the call is
        // not overwritten afterwards.
        auto f = std::move(m_finishTransition);
        m_finishTransition = nullptr;
        f();
    }
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    // Null controllers and controllers already on the stack are ignored.
    if (!controller || m_stack.contains(controller))
        return;
    // A running animation is finished first, so the views and m_stack are settled before this push
    // starts.
    finishTransition();
    ViewController* from = topViewController();
    m_stack.append(controller);
    attach(controller);
    // The controller is stacked and attached; viewDidLoad places its view later.
    if (!m_view) {
        // Not loaded yet: the controller shows when the stack does.
        return;
    }
    controller->m_frameHint = frameForChild(controller);
    QWidget* v = controller->view();
    v->setParent(m_content);
    const QRect final = frameForChild(controller);
    v->setGeometry(final);
    updateBar();
    notifyTabBar();
    const bool onScreen = isOnScreen();
    // Appearance callbacks are only sent on screen; they begin here and end in done.
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    v->show();
    v->raise();
    QPointer<ViewController> fromGuard(from);
    QPointer<ViewController> toGuard(controller);
    QPointer<NavigationController> self(this);
    auto done = [self, fromGuard, toGuard, onScreen] {
        if (!self)
            return;
        self->m_transitioning = false;
        // The previous view is hidden unless it has become the top again meanwhile.
        if (fromGuard && fromGuard->m_view && fromGuard != self->topViewController())
            fromGuard->m_view->hide();
        if (onScreen) {
            if (fromGuard)
                fromGuard->endAppearanceTransition();
            if (toGuard)
                toGuard->endAppearanceTransition();
        }
        self->relayout();
        if (toGuard)
            emit self->didShowViewController(toGuard);
    };
    // Without animation, or with no previous view to slide, done runs at once.
    if (!animated || !from || !from->m_view) {
        done();
        return;
    }
    m_transitioning = true;
    // The new view starts one width to the right, and the previous view slides 30% of the width to
    // the left.
    v->setGeometry(final.translated(final.width(), 0));
    const QRect fromFinal = frameForChild(from).translated(-final.width() * 3 / 10, 0);
    QPointer<QWidget> moving(v);
    // finishTransition jumps the new view's animation to its end; the group's callback then clears
    // this and runs done.
    m_finishTransition = [moving] { Animation::finish(moving); };
    Animation::Group(TransitionDuration).frame(v, final).frame(from->m_view, fromFinal).start([self, done](bool) {
        if (self)
            self->m_finishTransition = nullptr;
        done();
    });
}

ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    finishTransition();
    if (m_stack.size() < 2)
        return nullptr;
    ViewController* top = m_stack.last();
    ViewController* to = m_stack.at(m_stack.size() - 2);
    runPop(top, to, animated, false);
    return top;
}

void NavigationController::runPop(ViewController* top, ViewController* to, bool animated, bool fromInteractive)
{
    // The controller is taken off the stack first. An unloaded stack drops it at once, with no
    // animation or callbacks.
    m_stack.removeAll(top);
    if (!m_view) {
        top->removeFromParentViewController();
        top->deleteLater();
        return;
    }
    to->m_frameHint = frameForChild(to);
    QWidget* toView = to->view();
    toView->setParent(m_content);
    const QRect toFinal = frameForChild(to);
    // An interactive pop keeps the positions left by the drag; an animated one starts the revealed
    // view 30% of the width to the left.
    if (!fromInteractive)
        toView->setGeometry(animated ? toFinal.translated(-toFinal.width() * 3 / 10, 0) : toFinal);
    toView->show();
    if (top->m_view)
        top->m_view->raise();
    updateBar();
    notifyTabBar();
    const bool onScreen = isOnScreen();
    if (onScreen) {
        top->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    QPointer<ViewController> topGuard(top);
    QPointer<ViewController> toGuard(to);
    QPointer<NavigationController> self(this);
    auto done = [self, topGuard, toGuard, onScreen] {
        if (!self)
            return;
        self->m_transitioning = false;
        if (onScreen) {
            if (topGuard)
                topGuard->endAppearanceTransition();
            if (toGuard)
                toGuard->endAppearanceTransition();
        }
        // The popped controller's view is hidden, and the controller is detached and deleted
        // later.
        if (topGuard) {
            if (topGuard->m_view)
                topGuard->m_view->hide();
            topGuard->removeFromParentViewController();
            topGuard->deleteLater();
        }
        self->relayout();
        if (toGuard)
            emit self->didShowViewController(toGuard);
    };
    if (!animated || !top->m_view) {
        done();
        return;
    }
    m_transitioning = true;
    // The top view slides right until its x equals the width, keeping its y and size.
    const QRect topFrame = top->m_view->geometry();
    QPointer<QWidget> moving(toView);
    m_finishTransition = [moving] { Animation::finish(moving); };
    Animation::Group(TransitionDuration)
        .frame(top->m_view, QRect(toFinal.width(), topFrame.y(), topFrame.width(), topFrame.height()))
        .frame(toView, toFinal)
        .start([self, done](bool) {
            if (self)
                self->m_finishTransition = nullptr;
            done();
        });
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    finishTransition();
    if (m_stack.size() < 2)
        return;
    // The ones between go at once; the top one pops as usual.
    while (m_stack.size() > 2) {
        // The controllers in between leave at once, without animation or appearance callbacks;
        // then only the top one pops as usual.
        ViewController* middle = m_stack.takeAt(1);
        if (middle->m_view)
            middle->m_view->hide();
        middle->removeFromParentViewController();
        middle->deleteLater();
    }
    popViewControllerAnimated(animated);
}
