// View controllers: a QObject that owns a root view, made on first use
// (loadView, then viewDidLoad), and hears the appearance calls as the
// platform's do: viewWillAppear / viewDidAppear / viewWillDisappear /
// viewDidDisappear on push, pop, tab switch, full-screen presentation and
// dismissal. Containers (navigation stacks, tab bars) pass the calls on to the
// child that is on display; a form-sheet presentation leaves the screen below
// on display.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;

class ViewController : public QObject {
    Q_OBJECT
public:
    enum class PresentationStyle { FullScreen, FormSheet };
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The root view, loaded on first use.
    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    QString title() const { return m_title; }
    // Sets the navigation item's and the tab bar item's titles too.
    virtual void setTitle(const QString& title);

    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();

    // The nearest navigation / tab bar controller above this one.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewController* parentViewController() const { return m_parent; }

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool on) { m_hidesBottomBar = on; }

    // Presentation. The presented controller becomes this one's child; it is
    // freed after its dismissal.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Called on the presenter, dismisses what it presented; called on a
    // presented controller (or one inside it), dismisses that presentation.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }
    PresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(PresentationStyle style) { m_presentationStyle = style; }
    // Size of a form sheet (540 x 620 unless set).
    void setPreferredContentSize(const QSize& size) { m_preferredSize = size; }
    QSize preferredContentSize() const { return m_preferredSize; }
    // The widget that holds a presented view: for a form sheet the white box
    // on the dimmed backdrop (the view's superview; move or resize it to place
    // the sheet), for full screen the view itself.
    QWidget* presentationContainer() const { return m_container; }

    // The status bar: there is none on the desktop; kept for the screens that ask.
    virtual bool prefersStatusBarHidden() const { return false; }

    AppearanceState appearanceState() const { return m_appearance; }
    bool isOnScreen() const { return m_appearance == AppearanceState::Appearing || m_appearance == AppearanceState::Appeared; }

    // Appearance forwarding, used by containers and windows. Each controller
    // hears each call once per change of state.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Children that take part in appearance calls (the ones on display).
    virtual QList<ViewController*> childrenForAppearance() const;
    // Frame a child's view gets in this controller's view.
    virtual QRect frameForChild(ViewController* child) const;
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

    // Presentation animations last this long (scaled by Animation's scale).
    static constexpr double PresentDuration = 0.4;

signals:
    void viewLoaded();

protected:
    // Makes the root view (a plain View by default).
    virtual void loadView();
    void setView(QWidget* view);

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    // The size the view gets before viewDidLoad (the container's hint or the screen).
    QRect m_frameHint;

private:
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    void finishDismissal(ViewController* presented, bool animated, std::function<void()> completion);
    ViewController* coveredRoot();

    QPointer<QWidget> m_view;
    QString m_title;
    NavigationItem* m_navigationItem = nullptr;
    TabBarItem* m_tabBarItem = nullptr;
    ViewController* m_parent = nullptr;
    QList<ViewController*> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    QPointer<QWidget> m_container;      // what a presentation slides: the view, or a form sheet's box
    QPointer<QWidget> m_backdrop;       // the dimmed backdrop of a form sheet
    PresentationStyle m_presentationStyle = PresentationStyle::FullScreen;
    QSize m_preferredSize = QSize(540, 620);
    AppearanceState m_appearance = AppearanceState::Disappeared;
    bool m_pendingAnimated = false;
    bool m_hidesBottomBar = false;
    bool m_loading = false;
};
