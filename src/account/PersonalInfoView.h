// The account form. It always holds the login page; in full mode (made with
// the account screen) it also holds the registration page, the password-reset
// page and, over them while a user is logged in, the profile view. In
// login-only mode (made without an account screen, for the login sheet) a
// login closes the sheet and tells the account tab.
//
// Toasts and the loading overlay appear in the host view: the view that holds
// this one. Requests go through the CMS client given at construction (the
// shared one when none is given).
#pragma once

#include "account/AccountViewController.h"
#include "account/AlreadyLoginView.h"
#include "account/SmsCodeCountdown.h"
#include "uikit/TextField.h"
#include "uikit/View.h"
#include "uikit/ViewController.h"

#include <QPointer>
#include <QRect>

class NetRequestClient;

class PersonalInfoView : public View, public TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr double PageDuration = 0.25;
    static inline const QString RegisterModule = QStringLiteral("user_registe");
    static inline const QString ResetModule = QStringLiteral("reset_user_passwd");

    // accountVC: the account screen (full mode), or null (login form only).
    PersonalInfoView(const QRect& frame, AccountViewController* accountVC, QWidget* parent = nullptr,
                     NetRequestClient* client = nullptr);
    ~PersonalInfoView() override;

    bool isLoginOnly() const { return !m_fullMode; }
    AccountViewController* accountVC() const { return m_accountVC; }
    NetRequestClient& client() const;

    // Login-only mode: the controller that presented the login sheet.
    ViewController* fromVC() const { return m_fromVC; }
    void setFromVC(ViewController* controller) { m_fromVC = controller; }
    // Login-only mode: the sheet that holds this form, closed after a login.
    void setLoginSheet(ViewController* sheet) { m_sheet = sheet; }
    ViewController* loginSheet() const { return m_sheet; }

    // Full mode: shows the profile after a login (a new profile view fades in).
    void loginSuccess();
    // The account screen's title becomes the user's nickname and its right item "退出登录".
    void refreshAccountVCData();
    // The logout confirmation of the profile view.
    void userLogout();
    // Empties and unfocuses the fields of a page; the registration and reset
    // pages also end their code countdown.
    void reset(QWidget* page);

    // Button actions.
    void goToLogin();
    void goToRegisterView();
    void hiddenReigsterView();
    void registerUser();
    void showOrHiddenResetPWView();
    void submitResetPwd();
    void getValidNumber();
    void countDown();
    void stopValidTimer();
    // The registration page's code button while that page shows, else the reset page's.
    Button* currentValidButton() const;

    UITimer* validTimer() const { return m_countdown.validTimer(); }
    int intCountDownNumber() const { return m_countdown.intCountDownNumber(); }
    // The code id of the last accepted code reply for the module ("user_registe" or "reset_user_passwd").
    QString smsCodeIdString(const QString& module) const { return m_countdown.smsCodeIdString(module); }

    bool textFieldShouldReturn(TextField* field) override;

    // Pages and controls.
    QWidget* loginView() const { return m_loginView; }
    QWidget* registerView() const { return m_registerView; }
    QWidget* resetPWView() const { return m_resetPWView; }
    AlreadyLoginView* alreadyLoginView() const { return m_alreadyLoginView; }
    TextField* login_phoneText() const { return m_loginPhone; }
    TextField* login_passwordText() const { return m_loginPassword; }
    TextField* register_phoneText() const { return m_registerPhone; }
    TextField* register_inLessText() const { return m_registerCode; }
    TextField* register_usernameText() const { return m_registerName; }
    TextField* register_passwordText() const { return m_registerPassword; }
    TextField* register_cfpasswordText() const { return m_registerConfirm; }
    TextField* resetPW_phoneText() const { return m_resetPhone; }
    TextField* resetPW_validText() const { return m_resetCode; }
    TextField* resetPW_pwdText() const { return m_resetPassword; }
    TextField* resetPW_cfPwdText() const { return m_resetConfirm; }
    Button* validForRegisterBtn() const { return m_validForRegisterBtn; }
    Button* validForResetPWBtn() const { return m_validForResetPWBtn; }
    Button* loginButton() const { return m_loginButton; }
    Button* registerButton() const { return m_registerButton; }
    Button* resetLinkButton() const { return m_resetLinkButton; }
    Button* registerSubmitButton() const { return m_registerSubmit; }
    Button* backToLoginButton() const { return m_backToLogin; }
    Button* resetSubmitButton() const { return m_resetSubmit; }
    Button* resetBackButton() const { return m_resetBack; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Tab and Shift+Tab move through the fields of the page on display.
    bool focusNextPrevChild(bool next) override;

private:
    void addLoginView();
    void addRegisterView();
    void addResetPWView();
    AlreadyLoginView* makeAlreadyLoginView();
    QWidget* hostView() const { return parentWidget(); }
    QList<TextField*> fieldsOnDisplay() const;
    static void slidePage(QWidget* page, bool show, std::function<void()> done);

    NetRequestClient* m_client = nullptr;
    QPointer<AccountViewController> m_accountVC;
    bool m_fullMode = false;
    QPointer<ViewController> m_fromVC;
    QPointer<ViewController> m_sheet;
    SmsCodeCountdown m_countdown;
    bool m_loginRunning = false;
    bool m_registerRunning = false;
    bool m_resetRunning = false;

    QWidget* m_loginView = nullptr;
    QWidget* m_registerView = nullptr;
    QWidget* m_resetPWView = nullptr;
    QPointer<AlreadyLoginView> m_alreadyLoginView;
    TextField* m_loginPhone = nullptr;
    TextField* m_loginPassword = nullptr;
    TextField* m_registerPhone = nullptr;
    TextField* m_registerCode = nullptr;
    TextField* m_registerName = nullptr;
    TextField* m_registerPassword = nullptr;
    TextField* m_registerConfirm = nullptr;
    TextField* m_resetPhone = nullptr;
    TextField* m_resetCode = nullptr;
    TextField* m_resetPassword = nullptr;
    TextField* m_resetConfirm = nullptr;
    Button* m_validForRegisterBtn = nullptr;
    Button* m_validForResetPWBtn = nullptr;
    Button* m_loginButton = nullptr;
    Button* m_registerButton = nullptr;
    Button* m_resetLinkButton = nullptr;
    Button* m_registerSubmit = nullptr;
    Button* m_backToLogin = nullptr;
    Button* m_resetSubmit = nullptr;
    Button* m_resetBack = nullptr;
};
