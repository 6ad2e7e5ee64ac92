/*
 * Builds the logged-in profile view and runs its account actions against the CMS client: logout,
 * nickname change, and password change by SMS code. The two edit pages start hidden just past the
 * right edge at alpha 0. togglePage slides and fades a page in or out, and a page's alpha is the
 * only record of whether it is open. The nickname and password requests each set a running flag
 * that blocks a second submit until either callback clears it, and each shows the loading overlay
 * on hostView(). On success they update the shared user data, or clear it through forgetUser.
 * Logout and a successful password change both fade this view out and post
 * ReloadCollectDataNotification.
 */
#include "account/AlreadyLoginView.h"

#include "Common/GivenClient.h"
#include "account/AccountFormKit.h"
#include "account/AccountReply.h"
#include "account/AccountViewController.h"
#include "model/UserObect.h"
#include "net/FormEscaping.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "uikit/Animation.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewHelpers.h"


using namespace AccountFormKit;

namespace {

const QString AccountTitle = QStringLiteral("账户");

// Builds one edit page the size of parent. It is placed at x = parent width, so it sits wholly off
// the right edge, with alpha 0. togglePage reads that state as closed. The page's first label, for
// the bound phone, is handed back through phoneLabel.
QWidget* makeProfilePage(QWidget* parent, Label** phoneLabel)
{
    auto* page = new View(parent);
    page->setGeometry(parent->width(), 0, parent->width(), parent->height());
    page->setBackgroundColor(ProfileGrey);
    UI::setAlpha(page, 0.0);
    auto* container = new View(page);
    container->setGeometry(115, 40, 530, 450);
    *phoneLabel = makePageLabel(container, QString(), 0, 20, 300, 25, true);
    return page;
}

} // namespace

AlreadyLoginView::AlreadyLoginView(const QRect& frame, QWidget* parent, NetRequestClient* client)
    : View(parent)
    , m_client(client)
{
    setGeometry(frame);
    setBackgroundColor(ProfileGrey);
    // Positions below are centres measured from the middle of the frame. For a frame 800 wide, the
    // nickname title is centred at x 320 and its value at x 490.
    const double w = width();

    auto* nameTitle = new Label(QStringLiteral("昵称:"), this);
    nameTitle->sizeToFit();
    UI::setCenter(nameTitle, w / 2 - 80, 100);

    m_nicknameLabel = new Label(this);
    m_nicknameLabel->resize(230, 20);
    UI::setCenter(m_nicknameLabel, w / 2 + 90, 100);
    m_nicknameLabel->setTextColor(NameGrey);

    m_logoutButton = makeFilledButton(this, QStringLiteral("注销登录"), BorderBlue, true);
    m_logoutButton->resize(250, 40);
    UI::setCenter(m_logoutButton, w / 2 - 20, 200);
    connect(m_logoutButton, &Control::touchUpInside, this, &AlreadyLoginView::userLogout);

    m_editInfoButton = makeLinkButton(this, QStringLiteral("修改资料"), LinkBlue, 16, QStringLiteral("Helvetica-Bold"));
    m_editInfoButton->sizeToFit();
    UI::setCenter(m_editInfoButton, w / 2 + 160, 210);
    connect(m_editInfoButton, &Control::touchDown, this, &AlreadyLoginView::showOrHiddenEditInfoView);

    // Both edit pages are added after the buttons above, so they stack over them when raised.
    addEditInfoView();
    addEditPWView();

    // The countdown drives only the password page's code button, and it shows its toasts in the
    // same host as the rest of this view.
    m_countdown.setButtons({m_validForEditPWBtn});
    m_countdown.currentButton = [this] { return m_validForEditPWBtn; };
    m_countdown.toastView = [this] { return hostView(); };
}

AlreadyLoginView::~AlreadyLoginView() = default;

NetRequestClient& AlreadyLoginView::client() const
{
    return givenOrSharedClient(m_client);
}

QWidget* AlreadyLoginView::hostView() const
{
    // The account form holds this view, and toasts go to whatever holds the form. Without a
    // grandparent this is null.
    return parentWidget() ? parentWidget()->parentWidget() : nullptr;
}

void AlreadyLoginView::addEditInfoView()
{
    m_editInfoView = makeProfilePage(this, &m_infoBindPhoneLabel);
    QWidget* container = pageContainer(m_editInfoView);
    makePageLabel(container, QStringLiteral("昵称:"), 0, 72, 100, 25, true);
    m_nickNameField = makeField(container, 110, 65, 380, 40, InputKind::Text, this);

    m_editPasswordButton = makeLinkButton(container, QStringLiteral("修改密码"), ActionBlue, 18);
    m_editPasswordButton->setGeometry(40, 130, 100, 25);
    connect(m_editPasswordButton, &Control::touchUpInside, this, &AlreadyLoginView::showOrHiddenEditPWView);

    m_infoSubmit = makeFilledButton(container, QStringLiteral("确认修改"), ActionBlue, true);
    // The y of the submit and back buttons is counted from the container's height before
    // growToHoldSubviews, which may then enlarge the container to fit them.
    m_infoSubmit->setGeometry(160, container->height() - 270, 250, 55);
    connect(m_infoSubmit, &Control::touchUpInside, this, &AlreadyLoginView::modifyUserInfo);

    m_infoBack = makeLinkButton(container, QStringLiteral("返回"), ActionBlue, 18);
    m_infoBack->setGeometry(410, container->height() - 250, 100, 30);
    connect(m_infoBack, &Control::touchUpInside, this, &AlreadyLoginView::showOrHiddenEditInfoView);
    growToHoldSubviews(container);
}

void AlreadyLoginView::addEditPWView()
{
    m_editPWView = makeProfilePage(this, &m_editPWBindPhoneLabel);
    QWidget* container = pageContainer(m_editPWView);
    makePageLabel(container, QStringLiteral("验证码:"), 0, 70, 100, 25, true);
    makePageLabel(container, QStringLiteral("原密码:"), 0, 120, 100, 25, true);
    makePageLabel(container, QStringLiteral("新密码 :"), 0, 170, 100, 25, true);
    makePageLabel(container, QStringLiteral("确认密码:"), 0, 220, 100, 25, true);

    m_validNumberText = makeField(container, 110, 60, 260, 40, InputKind::NumberPad, this);
    m_validForEditPWBtn = new Button(container);
    SmsCodeCountdown::styleIdleButton(m_validForEditPWBtn);
    // styleIdleButton has already sized the button, so subtracting its width puts its right edge
    // at 490. That is the right edge of the fields below (110 + 380).
    UI::setOrigin(m_validForEditPWBtn, 490 - m_validForEditPWBtn->width(), 60);
    connect(m_validForEditPWBtn, &Control::touchUpInside, this, &AlreadyLoginView::getValidNumber);
    m_orginPwdText = makeField(container, 110, 110, 380, 40, InputKind::Password, this);
    m_newPwdText = makeField(container, 110, 160, 380, 40, InputKind::Password, this);
    m_cfPwdText = makeField(container, 110, 210, 380, 40, InputKind::Password, this);

    m_passwordSubmit = makeFilledButton(container, QStringLiteral("确认修改"), ActionBlue, true);
    m_passwordSubmit->setGeometry(160, container->height() - 150, 250, 55);
    connect(m_passwordSubmit, &Control::touchUpInside, this, &AlreadyLoginView::submitEditPwd);

    m_passwordBack = makeLinkButton(container, QStringLiteral("返回"), ActionBlue, 18);
    m_passwordBack->setGeometry(410, container->height() - 130, 100, 30);
    connect(m_passwordBack, &Control::touchUpInside, this, &AlreadyLoginView::showOrHiddenEditPWView);
    growToHoldSubviews(container);
}

void AlreadyLoginView::updateData()
{
    // With no stored user, the name fields are emptied and both phone labels end in an empty
    // number.
    const UserObectPtr user = client().comData().userObject();
    const QString name = user ? user->name : QString();
    const QString phone = user ? user->id : QString();
    m_nicknameLabel->setText(name);
    m_nickNameField->setText(name);
    m_infoBindPhoneLabel->setText(QStringLiteral("已绑定手机号:%1").arg(phone));
    m_editPWBindPhoneLabel->setText(QStringLiteral("已绑定手机号:%1").arg(phone));
}

// ---- pages

void AlreadyLoginView::togglePage(QWidget* page, std::function<void()> atStart)
{
    m_nickNameField->resignFirstResponder();
    page->raise();
    // Only an alpha of exactly 0 counts as closed. Any other value, even mid-animation, makes this
    // call close the page.
    const bool show = UI::alpha(page) == 0.0;
    // Open means slid to x 4 inside this view; closed means pushed back to x = width, just out of
    // sight.
    const QRect frame = show ? QRect(4, 0, width(), height()) : QRect(width(), 0, width(), height());
    QPointer<AlreadyLoginView> self(this);
    // On finishing, whether opening or closing, any SMS countdown in progress is abandoned. The
    // guard skips this if the view is gone by then.
    Animation::Group(PageDuration).alpha(page, show ? 1.0 : 0.0).frame(page, frame).start([self](bool) {
        if (self)
            self->m_countdown.abandon();
    });
    // atStart runs right after the animation starts, not when it ends.
    if (atStart)
        atStart();
}

void AlreadyLoginView::showOrHiddenEditInfoView()
{
    // Read before toggling: togglePage flips the page's alpha, so afterwards this value would no
    // longer tell the direction.
    const bool closing = UI::alpha(m_editInfoView) != 0.0;
    togglePage(m_editInfoView, [this, closing] {
        if (closing)
            updateData(); // an unsaved nickname is dropped
    });
}

void AlreadyLoginView::showOrHiddenEditPWView()
{
    m_nickNameField->resignFirstResponder();
    // The password fields are emptied on both opening and closing, so no typed code or password
    // outlives a visit to the page.
    reset(m_editPWView);
    togglePage(m_editPWView, {});
}

void AlreadyLoginView::reset(QWidget* page)
{
    clearFields(pageContainer(page), m_nickNameField);
}

// ---- logout

void AlreadyLoginView::userLogout()
{
    auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定要退出登录吗？"), this, QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->show();
}

void AlreadyLoginView::clickedButtonAtIndex(AlertView*, int buttonIndex)
{
    // Index 0 is "取消"; only "确定", at index 1, logs out.
    if (buttonIndex != 1)
        return;
    QPointer<AlreadyLoginView> self(this);
    // The user data is cleared only once this view has faded out. If the view is destroyed first,
    // the logout does not happen.
    Animation::Group(PageDuration).alpha(this, 0.0).start([self](bool) {
        if (!self)
            return;
        self->forgetUser();
        toast(self->hostView(), QStringLiteral("注销成功"));
        NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
    });
}

void AlreadyLoginView::forgetUser()
{
    NetRequestComData& data = client().comData();
    data.setUserObject(nullptr);
    data.setCollectsArray(nullptr);
    // The account screen may be unset or already destroyed; then only the stored data is cleared.
    if (m_accountVC) {
        m_accountVC->navigationItem()->setTitle(AccountTitle);
        m_accountVC->setCustomRightButtonBy(QPixmap());
    }
}

// ---- nickname

void AlreadyLoginView::modifyUserInfo()
{
    // Ignored while a nickname request is in flight; both callbacks reset this flag.
    if (m_nicknameRunning)
        return;
    UI::endEditing(this);
    const QString name = m_nickNameField->text();
    const UserObectPtr user = client().comData().userObject();
    const QString current = user ? user->name : QString();
    const QString phone = user ? user->id : QString();

    QString refusal;
    // The checks run in this order. An empty field for a user whose name is already empty is
    // refused as unchanged, not as empty.
    if (name == current)
        refusal = QStringLiteral("昵称无修改");
    else if (name.isEmpty())
        refusal = QStringLiteral("昵称不能为空");
    else if (name.size() >= 16)
        refusal = QStringLiteral("昵称不能超过15个字！");
    if (!refusal.isEmpty()) {
        toast(hostView(), refusal);
        return;
    }

    showLoading(hostView(), QStringLiteral("正在修改资料..."));
    m_nicknameRunning = true;
    QPointer<AlreadyLoginView> self(this);
    QPointer<QWidget> host(hostView());
    client().requestAPIType(
        RequestAPITypeModifyUserInfo,
        {{QStringLiteral("qvs_func"), QStringLiteral("modify_user_info")},
         {QStringLiteral("qvs_phone_number"), phone},
         {QStringLiteral("qvs_user_name"), name}}, nullptr,
        [self, host, name](const HttpOperationPtr&, const QVariant& result) {
            // The overlay is hidden even if this view is gone, since the host is tracked
            // separately.
            hideLoading(host);
            if (!self)
                return;
            self->m_nicknameRunning = false;
            if (!AccountReply::stateIsZero(result)) {
                toast(host, AccountReply::reasonOr(result, QStringLiteral("修改资料失败")));
                return;
            }
            toast(host, QStringLiteral("修改资料成功"));
            NetRequestComData& data = self->client().comData();
            // The new name is written into the stored user and set back, so other readers of the
            // shared data see it.
            if (const UserObectPtr stored = data.userObject()) {
                stored->name = name;
                data.setUserObject(stored);
            }
            // Closing an open edit page calls updateData itself; otherwise the labels are
            // refreshed directly.
            if (UI::alpha(self->m_editInfoView) != 0.0)
                self->showOrHiddenEditInfoView();
            else
                self->updateData();
            if (self->m_accountVC)
                self->m_accountVC->navigationItem()->setTitle(name);
        },
        [self, host](const HttpOperationPtr&, const NetError&) {
            hideLoading(host);
            if (self)
                self->m_nicknameRunning = false;
            toast(host, QStringLiteral("资料修改失败，请重试"));
        });
}

// ---- password

void AlreadyLoginView::submitEditPwd()
{
    // Ignored while a password request is in flight; both callbacks reset this flag.
    if (m_passwordRunning)
        return;
    UI::endEditing(this);
    const QString code = trimmedBlanks(m_validNumberText->text());
    const QString oldPassword = m_orginPwdText->text();
    const QString newPassword = m_newPwdText->text();
    const QString confirmation = m_cfPwdText->text();
    // Empty until a code has been requested for CodeModule, which is why a typed code alone is
    // refused below.
    const QString codeId = m_countdown.smsCodeIdString(CodeModule);

    QString refusal;
    if (code.isEmpty())
        refusal = QStringLiteral("请输入验证码");
    else if (codeId.isEmpty())
        refusal = QStringLiteral("请点击获取验证码进行验证");
    else if (oldPassword.isEmpty())
        refusal = QStringLiteral("请输入原密码");
    else
        refusal = passwordRefusal(newPassword, confirmation);
    if (!refusal.isEmpty()) {
        toast(hostView(), refusal);
        return;
    }

    const UserObectPtr user = client().comData().userObject();
    showLoading(hostView(), QStringLiteral("正在修改密码..."));
    m_passwordRunning = true;
    QPointer<AlreadyLoginView> self(this);
    QPointer<QWidget> host(hostView());
    client().requestAPIType(
        RequestAPITypeUserPassword,
        {{QStringLiteral("qvs_func"), QStringLiteral("modify_user_passwd")},
         {QStringLiteral("qvs_phone_number"), user ? user->id : QString()},
         {QStringLiteral("qvs_password_new"), newPassword},
         {QStringLiteral("qvs_password_old"), oldPassword},
         {QStringLiteral("qvs_sms_code"), formEscaped(code)},
         {QStringLiteral("qvs_sms_code_id"), codeId}}, nullptr,
        [self, host](const HttpOperationPtr&, const QVariant& result) {
            hideLoading(host);
            if (!self)
                return;
            self->m_passwordRunning = false;
            if (!AccountReply::stateIsZero(result)) {
                toast(host, AccountReply::reasonOr(result, QStringLiteral("修改密码失败")));
                return;
            }
            toast(host, QStringLiteral("修改密码成功，请重新登录"));
            // After a password change the user is logged out and must log in again; this view
            // fades away.
            self->forgetUser();
            Animation::Group(PageDuration).alpha(self, 0.0).start();
            // The user is logged out here too: the screens that show favourites must know.
            NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
        },
        [self, host](const HttpOperationPtr&, const NetError&) {
            hideLoading(host);
            if (self)
                self->m_passwordRunning = false;
            toast(host, QStringLiteral("修改密码失败，请重试"));
        });
}

// ---- SMS code

void AlreadyLoginView::getValidNumber()
{
    // While the countdown runs, the code button does nothing.
    if (m_countdown.isCounting())
        return;
    UI::endEditing(this);
    const UserObectPtr user = client().comData().userObject();
    // The code goes to the logged-in user's id, or to an empty number when no user is stored.
    m_countdown.getValidNumber(client(), user ? user->id : QString(), CodeModule);
}

void AlreadyLoginView::countDown()
{
    m_countdown.countDown();
}

void AlreadyLoginView::stopValidTimer()
{
    m_countdown.stopValidTimer();
}

// ---- keyboard

bool AlreadyLoginView::textFieldShouldReturn(TextField* field)
{
    // For the four password fields, focusAfterReturn moves focus along the list. Any other field,
    // such as the nickname field, just drops the keyboard. Return is always accepted.
    if (!focusAfterReturn({m_validNumberText, m_orginPwdText, m_newPwdText, m_cfPwdText}, field))
        field->resignFirstResponder(); // the nickname field
    return true;
}

bool AlreadyLoginView::focusNextPrevChild(bool next)
{
    QList<TextField*> fields;
    // The password page is checked first, so it wins if both pages are open. With neither open the
    // list is empty.
    if (UI::alpha(m_editPWView) != 0.0)
        fields = {m_validNumberText, m_orginPwdText, m_newPwdText, m_cfPwdText};
    else if (UI::alpha(m_editInfoView) != 0.0)
        fields = {m_nickNameField};
    moveFocus(fields, next);
    // Returning true keeps Tab within the open page's fields instead of Qt's own focus chain.
    return true;
}
