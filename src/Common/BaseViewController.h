// The base of every screen in a tab's navigation stack or presented over it:
// light grey background, the bar with the logo on the left and the search and
// multi-screen buttons on the right, a back button on request, hooks to
// replace the bar buttons, and isInMyView, which tells whether the screen is on
// display (YES from viewWillAppear until viewWillDisappear).
//
// The search and remote-control screens come from the program's links
// (AppLinks); until they are installed, the two buttons log and do nothing.
//
// A screen holds the CMS client it was given (the shared one when none) and
// may observe notifications by name for as long as it lives.
#pragma once

#include "platform/NotificationCenter.h"
#include "uikit/ViewController.h"

#include <QColor>
#include <QPixmap>
#include <functional>

class Button;
class NetRequestClient;
class QWidget;

class BaseViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr int MultiScreenGap = 20;
    static QColor backgroundColor() { return QColor(243, 243, 243); }

    explicit BaseViewController(QObject* parent = nullptr);
    // client: the CMS client to use (the shared one when null).
    BaseViewController(NetRequestClient* client, QObject* parent);
    ~BaseViewController() override;

    // The CMS client to use from now on (the shared one when null).
    void setRequestClient(NetRequestClient* client) { m_client = client; }

    bool isInMyView() const { return m_isInMyView; }
    void setIsInMyView(bool on) { m_isInMyView = on; }

    // The search button's action: the search screen, presented modally.
    virtual void showSearch();
    // The multi-screen button's action: the remote-control screen, pushed.
    virtual void goToMultiVC();
    // Replaces the left items by a back button pulled 30 points to the edge.
    void needBackBtn();
    // With an image: one item of that image calling clickLeftButton; null: no left items.
    void setCustomLeftButtonBy(const QPixmap& image);
    // With an image: one item of that image calling clickRightButton; null: no right items.
    void setCustomRightButtonBy(const QPixmap& image);
    // Pops the screen; screens extend or replace it.
    virtual void clickLeftButton();
    // Does nothing; screens override it.
    virtual void clickRightButton() {}

    bool prefersStatusBarHidden() const override { return false; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The bar of the base screen.
    void addBaseElements();

    // The CMS client given, or the shared one.
    NetRequestClient& client() const;
    // Calls the screen's method at each post of name until the screen is destroyed.
    template <class T>
    void observeNotification(const QString& name, void (T::*method)())
    {
        NotificationCenter::defaultCenter().addObserver(static_cast<T*>(this), name, method);
    }

    // The client as given (null: the shared one), handed on to the screens and views this one makes.
    NetRequestClient* m_client = nullptr;

private:
    bool m_isInMyView = false;
};
