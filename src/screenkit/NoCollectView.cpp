/*
 * Builds two full-size overlays: a no-favourites message and a login prompt with a login button.
 * refreshView shows at most one of them, chosen from the client's login state and favourites list,
 * and shows or hides the whole view to match. The login button opens the login sheet through
 * m_login. m_isPresentLoginVC records whether this view opened a sheet, so that a later refresh
 * can close it.
 */
#include "screenkit/NoCollectView.h"

#include "Common/GivenClient.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

namespace {

Label* makeLabel(QWidget* parent, const QString& text, double size, const QColor& color)
{
    auto* label = new Label(text, parent);
    label->setFont(Font::system(size));
    label->setTextColor(color);
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

NoCollectView::NoCollectView(const QRect& frame, QWidget* parent, NetRequestClient* client)
    : View(parent)
    , m_client(client)
{
    setGeometry(frame);
    const double w = width();
    const double h = height();

    m_noDataView = new View(this);
    m_noDataView->setGeometry(0, 0, width(), height());
    // The two message lines sit just above and below the vertical centre; for a frame 400 high
    // they start at y 190 and 220.
    UI::setFrame(makeLabel(m_noDataView, QStringLiteral("您还没有收藏视频"), 20, Qt::darkGray), 0, h / 2 - 10, w, 20);
    UI::setFrame(makeLabel(m_noDataView, QStringLiteral("在直播广播页面可以点击收藏按钮进行收藏"), 12, QColor(177, 177, 177)),
                 0, h / 2 + 20, w, 20);
    m_noDataView->hide();

    m_noLoginView = new View(this);
    m_noLoginView->setGeometry(0, 0, width(), height());
    Label* prompt = makeLabel(m_noLoginView, QStringLiteral("使用该功能请先"), 18, Qt::black);
    prompt->resize(150, 40);
    UI::setCenter(prompt, w / 2 - 30, h / 2);
    m_loginButton = new Button(m_noLoginView);
    m_loginButton->setTitle(QStringLiteral("登录"));
    m_loginButton->setTitleFont(Font::system(23));
    m_loginButton->setTitleColor(QColor(36, 133, 249));
    m_loginButton->resize(60, 40);
    // The button is placed relative to the prompt's centre, 88 pixels right and 2 up, so it
    // follows the prompt wherever that lands.
    UI::setCenter(m_loginButton, UI::center(prompt).x() + 88, UI::center(prompt).y() - 2);
    connect(m_loginButton, &Control::touchUpInside, this, &NoCollectView::presentLoginController);
    m_noLoginView->hide();

    hide();
}

void NoCollectView::refreshView()
{
    // Everything starts hidden, so a logged-in user with favourites ends with neither overlay and
    // the view hidden.
    hide();
    m_noDataView->hide();
    m_noLoginView->hide();
    NetRequestComData& data = givenOrSharedClient(m_client).comData();
    if (!data.isLoggedIn()) {
        m_noLoginView->show();
        UI::setUserInteractionEnabled(this, true);
    } else if (data.collectsArray().isEmpty()) {
        m_noDataView->show();
        UI::setUserInteractionEnabled(this, false);
    }
    if (!m_noDataView->isHidden() || !m_noLoginView->isHidden())
        show();
    // When the user is still logged out and a sheet this view opened is up, that sheet is closed.
    if (!m_noLoginView->isHidden() && m_isPresentLoginVC)
        dismissPresentLoginVC();
}

ViewController* NoCollectView::presenter() const
{
    // m_fromVC is a QPointer, so a destroyed controller reads as null and the key window's root
    // takes over; with no key window the result is null.
    if (m_fromVC)
        return m_fromVC;
    Window* window = Window::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void NoCollectView::presentLoginController()
{
    m_isPresentLoginVC = true;
    m_login.present(m_fromVC, m_client, presenter(), this, [this] { m_isPresentLoginVC = false; });
}

void NoCollectView::dismissPresentLoginVC()
{
    m_isPresentLoginVC = false;
    m_login.close();
}
