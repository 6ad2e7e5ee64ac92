/*
 * Lays out the login page and, in full mode, the registration page, the reset page and the profile
 * view as stacked children of this view. Pages other than login start one width to the right with
 * alpha 0, and slide in by animating alpha and frame together. Each page's alpha is the shared
 * state that tells which page is on display; the code buttons, Tab order and the reset toggle all
 * read it. Each submit validates its fields in order, shows the loading overlay, and sets a
 * running flag that blocks repeat taps. It then sends one request whose callbacks hold QPointers,
 * so they skip a view or host that has since been destroyed.
 */
#include "account/PersonalInfoView.h"

#include "Common/GivenClient.h"
#include "account/AccountFormKit.h"
#include "account/AccountReply.h"
#include "account/AccountViewController.h"
#include "account/AlreadyLoginView.h"
#include "model/UserObect.h"
#include "net/FormEscaping.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "uikit/Animation.h"
#include "uikit/Control.h"
#include "uikit/Geometry.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QMouseEvent>

using namespace AccountFormKit;

namespace {

// The account tab, found below the window's root (the tab bar keeps it as one of its screens).
AccountViewController* rootAccountVC()
{
    // Returns null when there is no key window or root. A root that is itself the account tab is
    // returned directly; otherwise the root's children are searched for the first
    // AccountViewController.
    Window* window = Window::keyWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (!root)
        return nullptr;
    if (auto* account = qobject_cast<AccountViewController*>(root))
        return account;
    return root->findChild<AccountViewController*>();
}

// A hidden page is one made with alpha 0 and an off-screen frame, so every alpha check elsewhere
// depends on the value passed here.
QWidget* makePage(QWidget* parent, const QRect& frame, double alpha, const QColor& background)
{
    auto* page = new View(parent);
    page->setGeometry(frame);
    page->setBackgroundColor(background);
    UI::setAlpha(page, alpha);
    return page;
}

} // namespace

// Full mode depends only on whether an account screen is given. m_accountVC is a QPointer, so it
// can later become null while m_fullMode stays true.
PersonalInfoView::PersonalInfoView(const QRect& frame, AccountViewController* accountVC, QWidget* parent,
                                   NetRequestClient* client)
    : View(parent)
    , m_client(client)
    , m_accountVC(accountVC)
    , m_fullMode(accountVC != nullptr)
{
    setGeometry(frame);
    setBackgroundColor(PageGrey);
    // The countdown asks for its toast host and active button through these callbacks when it
    // needs them, so it follows whichever page is showing at that moment.
    m_countdown.toastView = [this] { return hostView(); };
    m_countdown.currentButton = [this] { return currentValidButton(); };

    // The login page is added first so later pages stack above it. In login-only mode nothing else
    // is built, and the register, reset and profile members stay null.
    addLoginView();
    if (!m_fullMode)
        return;
    addRegisterView();
    addResetPWView();
    // This must come after both add calls, or the countdown would receive null buttons.
    m_countdown.setButtons({m_validForRegisterBtn, m_validForResetPWBtn});
    // The profile view is made after the pages so it sits on top. If a user id is already stored,
    // it is shown at once instead of fading in, and the account screen's title and right item are
    // refreshed.
    m_alreadyLoginView = makeAlreadyLoginView();
    const UserObectPtr user = this->client().comData().userObject();
    if (user && !user->id.isEmpty()) {
        UI::setAlpha(m_alreadyLoginView, 1.0);
        m_alreadyLoginView->updateData();
        refreshAccountVCData();
    }
}

PersonalInfoView::~PersonalInfoView() = default;

NetRequestClient& PersonalInfoView::client() const
{
    return givenOrSharedClient(m_client);
}

void PersonalInfoView::addLoginView()
{
    const int w = width();
    const int h = height();
    m_loginView = makePage(this, QRect(0, 0, w, h), 1.0, Qt::transparent);
    auto* container = new View(m_loginView);
    // The 530x210 container is centred horizontally; for example, a 760-wide view gives x =
    // (760-530)/2 = 115.
    UI::setFrame(container, (w - 530) / 2.0, 40, 530, 210);
    // Fields are 445 wide in full mode and 360 wide in the login-only form.
    const int fieldWidth = m_fullMode ? 445 : 360;

    makePageLabel(container, QStringLiteral("手机号:"), 0, 15, 80, 25);
    m_loginPhone = makeField(container, 85, 8, fieldWidth, 40, InputKind::NumberPad, this);
    m_loginPhone->setPlaceholderText(QStringLiteral("使用手机号登陆"));
    makePageLabel(container, QStringLiteral("密    码:"), 0, 80, 80, 25);
    m_loginPassword = makeField(container, 85, 72, fieldWidth, 40, InputKind::Password, this);

    if (m_fullMode) {
        m_resetLinkButton = makeLinkButton(container, QStringLiteral("重置密码"), LinkBlue, 16,
                                           QStringLiteral("Helvetica-Bold"));
        // The link is sized to its text and right-aligned: its x is the container width minus the
        // fitted width, and it sits 90 above the container's bottom.
        const QSize fitted = m_resetLinkButton->sizeThatFits();
        m_resetLinkButton->setGeometry(container->width() - fitted.width(), container->height() - 90, fitted.width(), 30);
        // This link is bound to touchDown, unlike the other buttons, so the reset page starts
        // sliding on press.
        connect(m_resetLinkButton, &Control::touchDown, this, &PersonalInfoView::showOrHiddenResetPWView);

        m_registerButton = makeFilledButton(container, QStringLiteral("注册"), RegisterRed, false);
        m_registerButton->setGeometry(container->width() - 200, container->height() - 55, 200, 55);
        connect(m_registerButton, &Control::touchUpInside, this, &PersonalInfoView::goToRegisterView);
    }

    m_loginButton = makeFilledButton(container, QStringLiteral("登录"), LoginBlue, false);
    m_loginButton->setGeometry(0, container->height() - 55, 200, 55);
    // With no register button beside it, the login button is moved to 25 left of the container's
    // horizontal centre, keeping its y.
    if (!m_fullMode)
        UI::setCenter(m_loginButton, container->width() / 2.0 - 25, UI::center(m_loginButton).y());
    connect(m_loginButton, &Control::touchUpInside, this, &PersonalInfoView::goToLogin);
    growToHoldSubviews(container);
}

void PersonalInfoView::addRegisterView()
{
    const int w = width();
    const int h = height();
    // The page starts one full width to the right with alpha 0, the same hidden state slidePage
    // returns it to.
    m_registerView = makePage(this, QRect(w, 0, w, h), 0.0, PageGrey);
    auto* container = new View(m_registerView);
    container->setGeometry(115, 20, 530, 420);

    makePageLabel(container, QStringLiteral("手 机 号 :"), 10, 20, 100, 25);
    makePageLabel(container, QStringLiteral("验 证 码 :"), 10, 80, 100, 25);
    makePageLabel(container, QStringLiteral("昵      称 :"), 10, 140, 100, 25);
    makePageLabel(container, QStringLiteral("输入密码:"), 10, 200, 100, 25);
    makePageLabel(container, QStringLiteral("确认密码:"), 10, 260, 100, 25);

    m_registerPhone = makeField(container, 110, 10, 380, 40, InputKind::NumberPad, this);
    m_registerCode = makeField(container, 110, 70, 270, 40, InputKind::NumberPad, this);
    m_validForRegisterBtn = new Button(container);
    SmsCodeCountdown::styleIdleButton(m_validForRegisterBtn);
    // The code button's right edge is pinned at x 490 whatever width the idle styling gave it.
    // This lines it up with the right edge of the 380-wide fields that start at 110.
    UI::setOrigin(m_validForRegisterBtn, 490 - m_validForRegisterBtn->width(), 73);
    // Both code buttons call getValidNumber, which picks the phone field and module from the
    // visible page.
    connect(m_validForRegisterBtn, &Control::touchUpInside, this, &PersonalInfoView::getValidNumber);
    m_registerName = makeField(container, 110, 130, 380, 40, InputKind::Text, this);
    m_registerPassword = makeField(container, 110, 190, 380, 40, InputKind::Password, this);
    m_registerConfirm = makeField(container, 110, 250, 380, 40, InputKind::Password, this);

    m_registerSubmit = makeFilledButton(container, QStringLiteral("提交"), ActionBlue, true);
    // The bottom row is placed from the container height, so it must follow the container's
    // setGeometry above.
    m_registerSubmit->setGeometry(160, container->height() - 55, 250, 55);
    connect(m_registerSubmit, &Control::touchUpInside, this, &PersonalInfoView::registerUser);

    m_backToLogin = makeLinkButton(container, QStringLiteral("直接登录"), ActionBlue, 18);
    m_backToLogin->setGeometry(410, container->height() - 30, 100, 30);
    connect(m_backToLogin, &Control::touchUpInside, this, &PersonalInfoView::hiddenReigsterView);
    growToHoldSubviews(container);
}

void PersonalInfoView::addResetPWView()
{
    const int w = width();
    const int h = height();
    m_resetPWView = makePage(this, QRect(w, 0, w, h), 0.0, PageGrey);
    auto* container = new View(m_resetPWView);
    container->setGeometry(115, 40, 530, 305);

    makePageLabel(container, QStringLiteral("手 机 号 :"), 10, 20, 100, 25);
    makePageLabel(container, QStringLiteral("验 证 码 :"), 10, 80, 100, 25);
    makePageLabel(container, QStringLiteral("输入密码:"), 10, 138, 100, 25);
    makePageLabel(container, QStringLiteral("确认密码:"), 10, 195, 100, 25);

    m_resetPhone = makeField(container, 110, 10, 380, 40, InputKind::NumberPad, this);
    m_resetCode = makeField(container, 110, 70, 270, 40, InputKind::NumberPad, this);
    m_validForResetPWBtn = new Button(container);
    SmsCodeCountdown::styleIdleButton(m_validForResetPWBtn);
    UI::setOrigin(m_validForResetPWBtn, 490 - m_validForResetPWBtn->width(), 75);
    connect(m_validForResetPWBtn, &Control::touchUpInside, this, &PersonalInfoView::getValidNumber);
    m_resetPassword = makeField(container, 110, 130, 380, 40, InputKind::Password, this);
    m_resetConfirm = makeField(container, 110, 190, 380, 40, InputKind::Password, this);

    m_resetSubmit = makeFilledButton(container, QStringLiteral("提交"), ActionBlue, true);
    m_resetSubmit->setGeometry(160, container->height() - 50, 250, 55);
    connect(m_resetSubmit, &Control::touchUpInside, this, &PersonalInfoView::submitResetPwd);

    m_resetBack = makeLinkButton(container, QStringLiteral("返回登录"), ActionBlue, 18);
    m_resetBack->setGeometry(410, container->height() - 30, 100, 30);
    // The back link reuses the toggle, which hides this page because its alpha is non-zero while
    // it shows.
    connect(m_resetBack, &Control::touchUpInside, this, &PersonalInfoView::showOrHiddenResetPWView);
    growToHoldSubviews(container);
}

AlreadyLoginView* PersonalInfoView::makeAlreadyLoginView()
{
    // The profile covers the whole form. It is created with alpha 0 so the caller chooses between
    // showing it at once and fading it in; raise puts it above the pages created earlier.
    auto* profile = new AlreadyLoginView(QRect(0, 0, width(), height()), this, m_client);
    UI::setAlpha(profile, 0.0);
    profile->setAccountVC(m_accountVC);
    profile->show();
    profile->raise();
    return profile;
}

// ---- pages

void PersonalInfoView::slidePage(QWidget* page, bool show, std::function<void()> done)
{
    // Geometry comes from the page's parent. Shown pages land at x 4 and hidden ones one width to
    // the right; in a 760-wide view the frame moves between x 760 and x 4.
    QWidget* view = page->parentWidget();
    const QRect frame = show ? QRect(4, 0, view->width(), view->height())
                             : QRect(view->width(), 0, view->width(), view->height());
    // The done callback runs when the group ends, whatever its finished flag says.
    Animation::Group(PageDuration).alpha(page, show ? 1.0 : 0.0).frame(page, frame).start([done](bool) {
        if (done)
            done();
    });
}

void PersonalInfoView::goToRegisterView()
{
    // Editing ends first so no login field keeps focus under the incoming page.
    UI::endEditing(this);
    slidePage(m_registerView, true, {});
}

void PersonalInfoView::hiddenReigsterView()
{
    QPointer<PersonalInfoView> self(this);
    // Fields are cleared only after the slide finishes; the QPointer skips this if the form was
    // destroyed in the meantime.
    slidePage(m_registerView, false, [self] {
        if (self)
            self->reset(self->m_registerView);
    });
}

void PersonalInfoView::showOrHiddenResetPWView()
{
    UI::endEditing(this);
    // Alpha 0 means hidden, so a hidden page is shown and a visible one hidden. The exact
    // comparison relies on makePage and slidePage setting exactly 0.0.
    const bool show = UI::alpha(m_resetPWView) == 0.0;
    QPointer<PersonalInfoView> self(this);
    slidePage(m_resetPWView, show, [self] {
        if (!self)
            return;
        // Both the reset and login pages are cleared after either direction, so leaving for the
        // reset page also empties the login fields.
        self->reset(self->m_resetPWView);
        self->reset(self->m_loginView);
    });
}

void PersonalInfoView::reset(QWidget* page)
{
    if (!page)
        return;
    // Only these two pages use the code countdown, so only they abandon it.
    if (page == m_registerView || page == m_resetPWView)
        m_countdown.abandon();
    clearFields(pageContainer(page));
}

// ---- login

void PersonalInfoView::goToLogin()
{
    // The running flag drops repeat taps until a callback clears it.
    if (m_loginRunning)
        return;
    UI::endEditing(this);
    // Only the phone number is blank-trimmed; the password is sent as typed.
    const QString phone = trimmedBlanks(m_loginPhone->text());
    const QString password = m_loginPassword->text();
    if (phone.isEmpty() || password.isEmpty()) {
        toast(hostView(), QStringLiteral("用户名或密码不能为空！"));
        return;
    }
    showLoading(hostView(), QStringLiteral("正在登录..."));
    m_loginRunning = true;

    QPointer<PersonalInfoView> self(this);
    QPointer<QWidget> host(hostView());
    // The sheet and mode are captured by value, so the reply can still close the sheet and reach
    // the account tab after this view is gone.
    QPointer<ViewController> sheet(m_sheet);
    const bool fullMode = m_fullMode;
    client().requestAPIType(
        RequestAPITypeLogin,
        {{QStringLiteral("qvs_func"), QStringLiteral("check_mobile_user_v2")},
         {QStringLiteral("qvs_phone_number"), formEscaped(phone)},
         {QStringLiteral("qvs_password"), formEscaped(password)}}, nullptr,
        [self, host, sheet, fullMode](const HttpOperationPtr&, const QVariant& result) {
            hideLoading(host);
            if (self)
                self->m_loginRunning = false;
            // A reply that parses as a user record counts as success; anything else falls through
            // to the refusal toast.
            if (recordOf<UserObect>(result)) {
                if (fullMode) {
                    toast(host, QStringLiteral("登录成功"));
                    if (self)
                        self->loginSuccess();
                } else {
                    // The sheet is about to close: the toast goes to the window.
                    toast(Window::keyWindow(), QStringLiteral("登录成功"));
                    if (sheet)
                        sheet->dismissViewControllerAnimated(true);
                    // Login-only mode has no account screen of its own, so the tab is looked up
                    // from the window root.
                    if (AccountViewController* account = rootAccountVC())
                        account->userLogin();
                }
                NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
                return;
            }
            const QString refused = QStringLiteral("手机号错误或者不存在");
            // A missing or zero state shows the fixed wrong-phone text. Otherwise the reply's
            // reason is shown, with that same text passed as the fallback.
            toast(host, AccountReply::stateIsZeroOrMissing(result) ? refused : AccountReply::reasonOr(result, refused));
        },
        [self, host](const HttpOperationPtr&, const NetError&) {
            // Network failures also clear the flag and the overlay, so the user can retry.
            hideLoading(host);
            if (self)
                self->m_loginRunning = false;
            toast(host, QStringLiteral("登录失败，请重试"));
        });
}

void PersonalInfoView::loginSuccess()
{
    // Login-only forms have no profile view to show.
    if (!m_fullMode)
        return;
    // The old profile is removed and a fresh one built rather than reused. The new one fades in
    // from alpha 0.
    if (m_alreadyLoginView)
        UI::removeFromSuperview(m_alreadyLoginView);
    m_alreadyLoginView = makeAlreadyLoginView();
    QPointer<PersonalInfoView> self(this);
    Animation::Group(PageDuration).alpha(m_alreadyLoginView, 1.0).start([self](bool) {
        if (!self)
            return;
        // Login fields are cleared only once the profile fully covers them.
        self->m_loginPhone->clear();
        self->m_loginPassword->clear();
        self->refreshAccountVCData();
    });
    // Data is filled in right away, while the fade is still running.
    m_alreadyLoginView->updateData();
}

void PersonalInfoView::refreshAccountVCData()
{
    if (!m_accountVC)
        return;
    const UserObectPtr user = client().comData().userObject();
    // With no stored user, the title becomes empty.
    m_accountVC->navigationItem()->setTitle(user ? user->name : QString());
    m_accountVC->setCustomRightButtonBy(QPixmap());
    QPointer<PersonalInfoView> self(this);
    // The logout item captures a QPointer, so pressing it after this form is destroyed does
    // nothing.
    m_accountVC->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle(QStringLiteral("退出登录"), [self] {
        if (self)
            self->userLogout();
    }));
}

void PersonalInfoView::userLogout()
{
    // Logout is passed to the profile view; with no profile view, nothing happens.
    if (m_alreadyLoginView)
        m_alreadyLoginView->userLogout();
}

// ---- registration

void PersonalInfoView::registerUser()
{
    if (m_registerRunning)
        return;
    UI::endEditing(this);
    const QString phone = trimmedBlanks(m_registerPhone->text());
    const QString code = trimmedBlanks(m_registerCode->text());
    const QString name = trimmedBlanks(m_registerName->text());
    const QString password = m_registerPassword->text();
    const QString confirmation = m_registerConfirm->text();
    // An empty id means no code reply was accepted for this module, and the user is told to tap
    // the code button.
    const QString codeId = m_countdown.smsCodeIdString(RegisterModule);

    QString refusal;
    // Checks stop at the first failure, so only one message shows. For example, a 16-unit nickname
    // fails the 15-character limit while 15 passes; size counts UTF-16 code units.
    if (phone.isEmpty())
        refusal = QStringLiteral("请输入手机号");
    else if (code.isEmpty())
        refusal = QStringLiteral("请输入验证码");
    else if (codeId.isEmpty())
        refusal = QStringLiteral("请点击获取验证码进行验证");
    else if (name.isEmpty())
        refusal = QStringLiteral("请输入昵称");
    else if (name.size() >= 16)
        refusal = QStringLiteral("昵称不能超过15个字");
    else
        refusal = passwordRefusal(password, confirmation);
    if (!refusal.isEmpty()) {
        toast(hostView(), refusal);
        return;
    }

    showLoading(hostView(), QStringLiteral("正在注册..."));
    m_registerRunning = true;
    QPointer<PersonalInfoView> self(this);
    QPointer<QWidget> host(hostView());
    client().requestAPIType(
        RequestAPITypeRegister,
        {{QStringLiteral("qvs_func"), QStringLiteral("user_registe")},
         {QStringLiteral("qvs_user_name"), formEscaped(name)},
         {QStringLiteral("qvs_phone_number"), phone},
         {QStringLiteral("qvs_password"), password},
         {QStringLiteral("qvs_sms_code"), code},
         {QStringLiteral("qvs_sms_code_id"), codeId}}, nullptr,
        [self, host](const HttpOperationPtr&, const QVariant& result) {
            hideLoading(host);
            // Unlike login, nothing else needs doing once the view is gone, so the callback stops
            // after hiding the overlay.
            if (!self)
                return;
            self->m_registerRunning = false;
            if (recordOf<UserObect>(result)) {
                // The used code id is dropped, so the next registration needs a new code.
                self->m_countdown.clearSmsCodeIdString(RegisterModule);
                toast(host, QStringLiteral("注册成功"));
                // Success slides back to the login page, which also clears the registration fields
                // and abandons the countdown.
                self->hiddenReigsterView();
                return;
            }
            toast(host, AccountReply::reasonOr(result, QStringLiteral("注册失败，请重试")));
        },
        [self, host](const HttpOperationPtr&, const NetError&) {
            hideLoading(host);
            if (self)
                self->m_registerRunning = false;
            toast(host, QStringLiteral("注册失败，请重试"));
        });
}

// ---- password reset

void PersonalInfoView::submitResetPwd()
{
    if (m_resetRunning)
        return;
    UI::endEditing(this);
    // Unlike registration, the reset fields are read untrimmed.
    const QString phone = m_resetPhone->text();
    const QString code = m_resetCode->text();
    const QString password = m_resetPassword->text();
    const QString confirmation = m_resetConfirm->text();
    const QString codeId = m_countdown.smsCodeIdString(ResetModule);

    QString refusal;
    if (phone.isEmpty())
        refusal = QStringLiteral("请输入手机号码");
    else if (code.isEmpty())
        refusal = QStringLiteral("请输入验证码");
    else if (codeId.isEmpty())
        refusal = QStringLiteral("请点击获取验证码进行验证");
    else
        refusal = passwordRefusal(password, confirmation);
    if (!refusal.isEmpty()) {
        toast(hostView(), refusal);
        return;
    }

    showLoading(hostView(), QStringLiteral("正在重置密码..."));
    m_resetRunning = true;
    QPointer<PersonalInfoView> self(this);
    QPointer<QWidget> host(hostView());
    client().requestAPIType(
        RequestAPITypeUserPassword,
        {{QStringLiteral("qvs_func"), QStringLiteral("reset_user_passwd")},
         {QStringLiteral("qvs_phone_number"), phone},
         {QStringLiteral("qvs_sms_code"), code},
         {QStringLiteral("qvs_sms_code_id"), codeId},
         {QStringLiteral("qvs_password_new"), password}}, nullptr,
        [self, host](const HttpOperationPtr&, const QVariant& result) {
            hideLoading(host);
            if (!self)
                return;
            self->m_resetRunning = false;
            // Success here is judged by a zero state, not by a user record as in login and
            // registration.
            if (AccountReply::stateIsZero(result)) {
                self->m_countdown.clearSmsCodeIdString(ResetModule);
                toast(host, QStringLiteral("重置密码成功"));
                // Back to the login page, unless the user went back already.
                if (UI::alpha(self->m_resetPWView) != 0.0)
                    self->showOrHiddenResetPWView();
                return;
            }
            toast(host, AccountReply::reasonOr(result, QStringLiteral("修改密码失败")));
        },
        [self, host](const HttpOperationPtr&, const NetError&) {
            hideLoading(host);
            if (self)
                self->m_resetRunning = false;
            toast(host, QStringLiteral("重置失败，请重试"));
        });
}

// ---- SMS code

Button* PersonalInfoView::currentValidButton() const
{
    // The registration page's alpha decides. In every other case, including a null registration
    // page, the reset button is returned.
    if (m_registerView && UI::alpha(m_registerView) != 0.0)
        return m_validForRegisterBtn;
    return m_validForResetPWBtn;
}

void PersonalInfoView::getValidNumber()
{
    // Login-only mode has no code buttons, and a running countdown blocks another request.
    if (!m_fullMode || m_countdown.isCounting())
        return;
    UI::endEditing(this);
    // The visible page picks both the phone field and the module.
    const bool registering = UI::alpha(m_registerView) != 0.0;
    m_countdown.getValidNumber(client(), registering ? m_registerPhone->text() : m_resetPhone->text(),
                               registering ? RegisterModule : ResetModule);
}

void PersonalInfoView::countDown()
{
    m_countdown.countDown();
}

void PersonalInfoView::stopValidTimer()
{
    m_countdown.stopValidTimer();
}

// ---- keyboard and touches

bool PersonalInfoView::textFieldShouldReturn(TextField* field)
{
    // Each call covers one page's fields. The || chain stops at the first call that returns true,
    // and Return is always reported as handled.
    focusAfterReturn({m_loginPhone, m_loginPassword}, field)
        || focusAfterReturn({m_registerPhone, m_registerCode, m_registerName, m_registerPassword, m_registerConfirm},
                            field)
        || focusAfterReturn({m_resetPhone, m_resetCode, m_resetPassword, m_resetConfirm}, field);
    return true;
}

QList<TextField*> PersonalInfoView::fieldsOnDisplay() const
{
    // The reset page is checked first because it was created after, and so stacks above, the
    // registration page. Login is the fallback when neither is visible.
    if (m_resetPWView && UI::alpha(m_resetPWView) != 0.0)
        return {m_resetPhone, m_resetCode, m_resetPassword, m_resetConfirm};
    if (m_registerView && UI::alpha(m_registerView) != 0.0)
        return {m_registerPhone, m_registerCode, m_registerName, m_registerPassword, m_registerConfirm};
    return {m_loginPhone, m_loginPassword};
}

bool PersonalInfoView::focusNextPrevChild(bool next)
{
    // While the profile covers the pages, Tab is swallowed here so focus never moves to a hidden
    // login field.
    if (m_alreadyLoginView && UI::alpha(m_alreadyLoginView) != 0.0)
        return true; // the profile's own fields handle Tab
    moveFocus(fieldsOnDisplay(), next);
    return true;
}

void PersonalInfoView::mousePressEvent(QMouseEvent* e)
{
    // Accepting the press keeps it from passing on to the parent.
    e->accept();
}

void PersonalInfoView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // A click on the empty background ends editing, taking focus away from any field.
    UI::endEditing(this);
}
