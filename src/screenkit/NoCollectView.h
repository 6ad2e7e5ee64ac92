// The placeholder over a favourites page with nothing to show: a login prompt
// ("使用该功能请先" and a blue "登录" that opens the login sheet) for a visitor,
// "您还没有收藏视频" for a logged-in user without favourites. Hidden until its
// owner calls refreshView. The no-data overlay lets touches through to the
// grid below it; the login prompt takes them.
#pragma once

#include "Common/AppLinks.h"
#include "uikit/Control.h"
#include "uikit/View.h"
#include "uikit/ViewController.h"

#include <QPointer>

class NetRequestClient;

class NoCollectView : public View {
    Q_OBJECT
public:
    // client: the CMS client (the shared one when null).
    explicit NoCollectView(const QRect& frame, QWidget* parent = nullptr, NetRequestClient* client = nullptr);

    // The screen that presents the login sheet; null means the window's root.
    ViewController* fromVC() const { return m_fromVC; }
    void setFromVC(ViewController* controller) { m_fromVC = controller; }

    // Shows the overlay that fits the login state and the favourites list.
    void refreshView();
    // Opens the login sheet (the login button's action).
    void presentLoginController();
    // Closes the sheet this view opened, if it is still up (the back button's action).
    void dismissPresentLoginVC();

    bool isPresentLoginVC() const { return m_isPresentLoginVC; }
    QWidget* noDataView() const { return m_noDataView; }
    QWidget* noLoginView() const { return m_noLoginView; }
    Button* loginButton() const { return m_loginButton; }
    ViewController* loginSheet() const { return m_login.sheet(); }

private:
    ViewController* presenter() const;

    NetRequestClient* m_client = nullptr;
    QPointer<ViewController> m_fromVC;
    LoginSheetHandle m_login;
    bool m_isPresentLoginVC = false;
    QWidget* m_noDataView = nullptr;
    QWidget* m_noLoginView = nullptr;
    Button* m_loginButton = nullptr;
};
