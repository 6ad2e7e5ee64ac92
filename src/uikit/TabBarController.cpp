/*
 * TabBarController shows one selected child controller's view inside a content widget, with a
 * TabBar pinned to the bottom of its root view. TabBarItem holds a tab's title and images and
 * emits changed. Each TabItemButton listens to that signal and repaints. TabBar places the buttons
 * centred at a fixed width and spacing and reports taps back to the controller's tabTapped. The
 * controller tracks m_tabs and m_selected, drives begin/end appearance transitions when the
 * selection changes, and sizes children through frameForChild: navigation controllers get the full
 * height, other children lose the bar's height.
 */
#include "uikit/TabBarController.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewHelpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

TabBarItem::TabBarItem(QObject* parent)
    : QObject(parent)
{
}

void TabBarItem::setTitle(const QString& title)
{
    m_title = title;
    emit changed();
}

void TabBarItem::setImage(const QPixmap& image)
{
    m_image = image;
    emit changed();
}

void TabBarItem::setSelectedImage(const QPixmap& image)
{
    m_selectedImage = image;
    emit changed();
}

// ---------------------------------------------------------------------------

namespace {
// A control that draws one tab. The TabBarItem is held through a QPointer, so the button paints
// nothing once the item is destroyed.
class TabItemButton : public Control {
public:
    TabItemButton(TabBarItem* item, QWidget* parent)
        : Control(parent)
        , m_item(item)
    {
        if (item)
            QObject::connect(item, &TabBarItem::changed, this, [this] { update(); });
    }
    QPointer<TabBarItem> m_item;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_item)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The selected image is used only when the button is selected and such an image exists.
        // Otherwise the normal image is drawn.
        const QPixmap img = isSelected() && !m_item->selectedImage().isNull() ? m_item->selectedImage() : m_item->image();
        // Icon at the top, the title's baseline 5 points above the bottom.
        const int iconTop = 2;
        if (!img.isNull())
            p.drawPixmap((width() - img.width()) / 2, iconTop, img);
        if (!m_item->title().isEmpty()) {
            const QFont font = Font::boldSystem(15);
            const QFontMetrics fm(font);
            p.setFont(font);
            p.setPen(Qt::white);
            const int w = fm.horizontalAdvance(m_item->title());
            // The title is centred on its measured advance, and its baseline sits 5 points above
            // the bottom.
            p.drawText(QPointF((width() - w) / 2.0, height() - 5), m_item->title());
        }
    }
};
} // namespace

TabBar::TabBar(TabBarController* controller, QWidget* parent)
    : View(parent)
    , m_controller(controller)
{
    setBackgroundColor(QColor(30, 30, 30));
}

void TabBar::setBackgroundImage(const QPixmap& image)
{
    m_background = image;
    update();
}

void TabBar::setSelectionIndicatorImage(const QPixmap& image)
{
    m_indicator = image;
    update();
}

void TabBar::setVisible(bool visible)
{
    // The caller's wish is recorded first. With a controller present, the actual visibility is
    // decided in updateTabBarVisibility, which may still hide the bar for a navigation screen.
    // Without a controller, the call applies directly.
    m_explicitlyHidden = !visible;
    if (m_controller)
        m_controller->updateTabBarVisibility();
    else
        QWidget::setVisible(visible);
}

QWidget* TabBar::itemView(int index) const
{
    return m_items.value(index, nullptr);
}

QRect TabBar::itemRect(int index) const
{
    const int n = int(m_items.size());
    // Items are centred as a block. Example: 3 items give 3*76 + 2*34 = 296; at width 480, x0 is
    // 92, so item 1 starts at 92 + 110 = 202.
    const int total = n * ItemWidth + std::max(0, n - 1) * ItemSpacing;
    const int x0 = (width() - total) / 2;
    return QRect(x0 + index * (ItemWidth + ItemSpacing), 0, ItemWidth, height());
}

void TabBar::rebuild()
{
    // Every rebuild replaces all buttons, so each button's index matches its position in
    // viewControllers().
    qDeleteAll(m_items);
    m_items.clear();
    if (!m_controller)
        return;
    const auto tabs = m_controller->viewControllers();
    for (int i = 0; i < tabs.size(); ++i) {
        auto* b = new TabItemButton(tabs[i]->tabBarItem(), this);
        b->setObjectName(QStringLiteral("tab%1").arg(i));
        // The lambda captures a guarded controller and a copied index. A tap that arrives after
        // the controller is destroyed then does nothing.
        QPointer<TabBarController> c(m_controller);
        connect(b, &Control::touchUpInside, this, [c, i] {
            if (c)
                c->tabTapped(i);
        });
        m_items.append(b);
        b->show();
    }
    for (int i = 0; i < m_items.size(); ++i) {
        m_items[i]->setGeometry(itemRect(i));
        // Geometry and selection are set after all buttons exist, because itemRect depends on the
        // final item count.
        static_cast<Control*>(m_items[i])->setSelected(i == m_controller->selectedIndex());
    }
    update();
}

void TabBar::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(itemRect(i));
}

void TabBar::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_background.isNull())
        paintBackground(p);
    else
        p.drawPixmap(rect(), m_background);
    const int sel = m_controller ? m_controller->selectedIndex() : -1;
    if (!m_indicator.isNull() && sel >= 0 && sel < m_items.size()) {
        const QRect item = itemRect(sel);
        const QPoint c = item.center();
        // The indicator image is centred on the selected item's centre and shifted by 1 point
        // right and down. It is drawn on the bar itself, so it lies behind the item buttons.
        p.drawPixmap(c.x() - m_indicator.width() / 2 + 1, c.y() - m_indicator.height() / 2 + 1, m_indicator);
    }
    Q_UNUSED(e);
}

// ---------------------------------------------------------------------------

TabBarController::TabBarController(QObject* parent)
    : ViewController(parent)
{
}

TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    auto* v = new View;
    v->setBackgroundColor(Qt::white);
    // The content widget is created before the tab bar. Later-created siblings stack on top in Qt,
    // so the bar stays above the children's views.
    m_content = new QWidget(v);
    m_tabBar = new TabBar(this, v);
    setView(v);
}

void TabBarController::viewDidLoad()
{
    // Resizes of the root view are caught in eventFilter to lay the children out again.
    view()->installEventFilter(this);
    layoutChildren();
    m_tabBar->rebuild();
}

TabBar* TabBarController::tabBar()
{
    // Calling view() forces loadView, so m_tabBar exists before it is returned.
    view();
    return m_tabBar;
}

bool TabBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        layoutChildren();
    return ViewController::eventFilter(watched, event);
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers, int selectedIndex)
{
    view();
    // The old selection and on-screen state are taken before m_tabs changes, so the right
    // controllers get appearance transitions.
    ViewController* oldSelected = selectedViewController();
    const bool onScreen = isOnScreen();
    const QList<ViewController*> old = m_tabs;
    m_tabs.clear();
    for (ViewController* vc : controllers) {
        // Null entries and duplicates are dropped, so indexes refer to the filtered list.
        if (!vc || m_tabs.contains(vc))
            continue;
        addChildViewController(vc);
        m_tabs.append(vc);
    }
    // An empty list selects -1. An out-of-range index falls back to tab 0.
    m_selected = m_tabs.isEmpty() ? -1 : (selectedIndex >= 0 && selectedIndex < m_tabs.size() ? selectedIndex : 0);
    ViewController* newSelected = selectedViewController();
    if (oldSelected != newSelected) {
        // An old selection that stays in the list begins disappearing now and ends after the new
        // view is shown. One that leaves the list gets its whole transition here, before it is
        // removed and freed below.
        if (onScreen && oldSelected && m_tabs.contains(oldSelected))
            oldSelected->beginAppearanceTransition(false, false);
        if (onScreen && oldSelected && !m_tabs.contains(oldSelected)) {
            oldSelected->beginAppearanceTransition(false, false);
            oldSelected->endAppearanceTransition();
        }
    }
    for (ViewController* vc : old) {
        if (m_tabs.contains(vc))
            continue;
        if (vc->m_view)
            vc->m_view->hide();
        vc->removeFromParentViewController();
        // Controllers that left the list are detached and freed later. A caller must not reuse
        // them after this call.
        vc->deleteLater();
    }
    for (ViewController* vc : std::as_const(m_tabs)) {
        if (vc != newSelected && vc->m_view)
            vc->m_view->hide();
    }
    if (newSelected) {
        // The frame hint is set before view() is called, so it is already in place if this call
        // loads the view.
        newSelected->m_frameHint = frameForChild(newSelected);
        QWidget* v = newSelected->view();
        v->setParent(m_content);
        v->setGeometry(frameForChild(newSelected));
        v->show();
        if (onScreen && oldSelected != newSelected)
            newSelected->beginAppearanceTransition(true, false);
    }
    if (onScreen && oldSelected != newSelected) {
        if (oldSelected && m_tabs.contains(oldSelected))
            oldSelected->endAppearanceTransition();
        if (newSelected)
            newSelected->endAppearanceTransition();
    }
    m_tabBar->rebuild();
    updateTabBarVisibility();
}

ViewController* TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < m_tabs.size() ? m_tabs[m_selected] : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    // Out-of-range indexes and re-selecting the current tab do nothing.
    if (index < 0 || index >= m_tabs.size() || index == m_selected)
        return;
    view();
    ViewController* from = selectedViewController();
    ViewController* to = m_tabs[index];
    // A running push or pop in the outgoing navigation stack is completed before its view is
    // hidden.
    if (auto* nav = qobject_cast<NavigationController*>(from))
        nav->finishTransition();
    m_selected = index;
    const bool onScreen = isOnScreen();
    to->m_frameHint = frameForChild(to);
    QWidget* v = to->view();
    v->setParent(m_content);
    // Both begin calls come before the views swap, and both end calls come after it, so each child
    // sees the whole visibility change inside its transition.
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    if (from && from->m_view)
        from->m_view->hide();
    v->setGeometry(frameForChild(to));
    v->show();
    // Buttons are updated in place rather than rebuilt.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (auto* b = qobject_cast<Control*>(m_tabBar->itemView(i)))
            b->setSelected(i == m_selected);
    m_tabBar->update();
    updateTabBarVisibility();
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::tabTapped(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    ViewController* vc = m_tabs[index];
    // The delegate may destroy this controller while it is asked, so the guard is checked before
    // anything touches members.
    QPointer<TabBarController> self(this);
    if (m_delegate && !m_delegate->shouldSelectViewController(this, vc))
        return;
    if (!self)
        return;
    setSelectedIndex(index);
    // didSelect is reported even when the tab was already selected. setSelectedIndex then returns
    // early, but the delegate is still told.
    if (m_delegate)
        m_delegate->didSelectViewController(this, vc);
}

int TabBarController::tabBarInset() const
{
    // The inset depends only on explicit hiding. When a navigation screen hides the bar, the
    // navigation controller already fills the full height.
    return m_tabBar && !m_tabBar->isExplicitlyHidden() ? TabBar::Height : 0;
}

void TabBarController::updateTabBarVisibility()
{
    if (!m_tabBar)
        return;
    bool visible = !m_tabBar->isExplicitlyHidden();
    // The bar is also hidden when the selected child is a navigation stack whose top screen asks
    // to hide bottom bars.
    if (auto* nav = qobject_cast<NavigationController*>(selectedViewController()))
        if (nav->hidesBottomBarFor(nav->topViewController()))
            visible = false;
    m_tabBar->applyVisible(visible);
    // Frames depend on tabBarInset, so children are laid out again after every visibility change.
    layoutChildren();
}

QList<ViewController*> TabBarController::childrenForAppearance() const
{
    if (ViewController* vc = selectedViewController())
        return {vc};
    return {};
}

QRect TabBarController::frameForChild(ViewController* child) const
{
    // Before the view exists, the landscape screen size is used so a child's frame hint is still
    // sensible.
    const int W = m_view ? m_view->width() : LandscapeScreenWidth;
    const int H = m_view ? m_view->height() : LandscapeScreenHeight;
    if (qobject_cast<NavigationController*>(child))
        return QRect(0, 0, W, H);
    return QRect(0, 0, W, H - tabBarInset());
}

void TabBarController::layoutChildren()
{
    if (!m_view)
        return;
    const int W = m_view->width();
    const int H = m_view->height();
    m_content->setGeometry(0, 0, W, H);
    // The bar is pinned to the bottom 50 points. The content widget covers the whole view, and the
    // bar is stacked above it.
    m_tabBar->setGeometry(0, H - TabBar::Height, W, TabBar::Height);
    for (ViewController* vc : std::as_const(m_tabs)) {
        if (!vc->m_view)
            continue;
        vc->m_view->setGeometry(frameForChild(vc));
        // Navigation controllers are told to lay out again, because their own bars depend on the
        // new size.
        if (auto* nav = qobject_cast<NavigationController*>(vc))
            nav->relayout();
    }
}
