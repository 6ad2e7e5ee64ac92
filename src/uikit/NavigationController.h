// A navigation stack with its bar. The bar is 64 points high (20 for the
// status bar line, 44 for titles and items) with a background image, a white
// bold 20-point title and the left and right items of the top screen's
// navigation item. Push and pop slide (0.35 s), the tab bar hides while a
// screen that asks for it is on the stack, and a drag from the left edge
// (within 20 points) to the right pops the top screen, with no calls needed.
#pragma once

#include "uikit/TouchRouter.h"
#include "uikit/View.h"
#include "uikit/ViewController.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

class Label;
class Button;

// One item of a navigation bar: a custom view, an image or title button, or a
// fixed (possibly negative) or flexible space.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Kind { CustomView, Image, Title, FixedSpace, FlexibleSpace };

    static BarButtonItem* withCustomView(QWidget* view);
    static BarButtonItem* withImage(const QPixmap& image, std::function<void()> action);
    static BarButtonItem* withTitle(const QString& title, std::function<void()> action);
    static BarButtonItem* fixedSpace(double width);
    static BarButtonItem* flexibleSpace();
    ~BarButtonItem() override;

    Kind kind() const { return m_kind; }
    double width() const { return m_width; }
    // The view the bar shows (made on first use for image and title items; owned by the item).
    QWidget* view();
    std::function<void()> action;

private:
    explicit BarButtonItem(Kind kind);
    Kind m_kind;
    double m_width = 0;
    QPixmap m_image;
    QString m_title;
    QPointer<QWidget> m_view;
};

// What a screen shows in the bar. Owns its items; replacing them frees the old ones.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return m_titleView; }
    void setTitleView(QWidget* view);

    // Left items from the left edge inwards; right items from the right edge inwards.
    QList<BarButtonItem*> leftBarButtonItems() const { return m_left; }
    QList<BarButtonItem*> rightBarButtonItems() const { return m_right; }
    void setLeftBarButtonItems(const QList<BarButtonItem*>& items);
    void setRightBarButtonItems(const QList<BarButtonItem*>& items);
    void setLeftBarButtonItem(BarButtonItem* item);
    void setRightBarButtonItem(BarButtonItem* item);

signals:
    void changed();

private:
    void adopt(QList<BarButtonItem*>& slot, const QList<BarButtonItem*>& items);
    QString m_title;
    QPointer<QWidget> m_titleView;
    QList<BarButtonItem*> m_left;
    QList<BarButtonItem*> m_right;
};

class NavigationBar : public View {
    Q_OBJECT
public:
    // The status bar line, then the line of the title and items: the height
    // of every title bar.
    static constexpr int StatusBarHeight = 20;
    static constexpr int BarHeight = 44;
    static constexpr int Height = StatusBarHeight + BarHeight;
    static constexpr int EdgeMargin = 20;
    static constexpr int ItemSpacing = 8;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setBackgroundImage(const QPixmap& image);
    QPixmap backgroundImage() const { return m_background; }
    void setItem(NavigationItem* item);
    NavigationItem* item() const { return m_item; }
    Label* titleLabel() const { return m_titleLabel; }
    void layoutItems();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap m_background;
    QPointer<NavigationItem> m_item;
    Label* m_titleLabel = nullptr;
    QList<QPointer<QWidget>> m_shown;
};

class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr double TransitionDuration = 0.35;
    static constexpr int EdgeSwipeWidth = 20;
    static constexpr int EdgeSwipeThreshold = 80;

    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController* controller, bool animated);
    // Returns the popped controller (freed once the pop has finished).
    ViewController* popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    QList<ViewController*> viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    ViewController* visibleViewController() const;

    NavigationBar* navigationBar();
    void setNavigationBarHidden(bool hidden);
    bool isNavigationBarHidden() const { return m_barHidden; }
    // Whether the tab bar should hide while controller is on top.
    bool hidesBottomBarFor(const ViewController* controller) const;
    bool isTransitioning() const { return m_transitioning; }
    // Jumps a running push or pop to its end.
    void finishTransition();

    QList<ViewController*> childrenForAppearance() const override;
    QRect frameForChild(ViewController* child) const override;
    // Lays the children out again (tab bar shown or hidden, size change).
    void relayout();

signals:
    void didShowViewController(ViewController* controller);

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class EdgeSwipe;
    friend class EdgeSwipe;
    QWidget* contentArea() const { return m_content; }
    void attach(ViewController* controller);
    void updateBar();
    void notifyTabBar();
    void runPop(ViewController* top, ViewController* to, bool animated, bool fromInteractive);

    QList<ViewController*> m_stack;
    QPointer<NavigationBar> m_bar;
    QPointer<QWidget> m_content;
    std::unique_ptr<EdgeSwipe> m_edgeSwipe;
    std::function<void()> m_finishTransition;
    bool m_transitioning = false;
    bool m_barHidden = false;
};
