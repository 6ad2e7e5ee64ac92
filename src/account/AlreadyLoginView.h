// The profile view of the account form, laid over its pages while a user is
// logged in: the nickname with logout (after a confirmation), the edit-info
// page (nickname change) and the password page (change by SMS code). It sets
// the account screen's title and removes its right item when the user leaves.
// Toasts and the loading overlay appear in the view that holds the account
// form (this view's superview's superview).
#pragma once

#include "account/AccountViewController.h"
#include "account/SmsCodeCountdown.h"
#include "uikit/AlertView.h"
#include "uikit/TextField.h"
#include "uikit/View.h"

#include <QPointer>

class Label;
class NetRequestClient;

class AlreadyLoginView : public View, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double PageDuration = 0.25;
    static inline const QString CodeModule = QStringLiteral("reset_user_passwd");

    // client: the CMS client (the shared one when null).
    AlreadyLoginView(const QRect& frame, QWidget* parent = nullptr, NetRequestClient* client = nullptr);
    ~AlreadyLoginView() override;

    AccountViewController* accountVC() const { return m_accountVC; }
    void setAccountVC(AccountViewController* controller) { m_accountVC = controller; }

    // The labels and the nickname field from the logged-in user.
    void updateData();
    // The logout confirmation.
    void userLogout();
    void clickedButtonAtIndex(AlertView* alert, int buttonIndex) override;

    void showOrHiddenEditInfoView();
    void showOrHiddenEditPWView();
    void modifyUserInfo();
    void submitEditPwd();
    void getValidNumber();
    void countDown();
    void stopValidTimer();
    // Empties the fields of a page's container, the nickname field excepted.
    void reset(QWidget* page);

    UITimer* validTimer() const { return m_countdown.validTimer(); }
    int intCountDownNumber() const { return m_countdown.intCountDownNumber(); }
    QString smsCodeIdString() const { return m_countdown.smsCodeIdString(CodeModule); }

    bool textFieldShouldReturn(TextField* field) override;

    Label* nicknameLabel() const { return m_nicknameLabel; }
    QWidget* editInfoView() const { return m_editInfoView; }
    Label* infoBindPhoneLabel() const { return m_infoBindPhoneLabel; }
    TextField* nickNameField() const { return m_nickNameField; }
    QWidget* editPWView() const { return m_editPWView; }
    Label* editPWBindPhoneLabel() const { return m_editPWBindPhoneLabel; }
    Button* validForEditPWBtn() const { return m_validForEditPWBtn; }
    TextField* validNumberText() const { return m_validNumberText; }
    TextField* orginPwdText() const { return m_orginPwdText; }
    TextField* newPwdText() const { return m_newPwdText; }
    TextField* cfPwdText() const { return m_cfPwdText; }
    Button* logoutButton() const { return m_logoutButton; }
    Button* editInfoButton() const { return m_editInfoButton; }
    Button* editPasswordButton() const { return m_editPasswordButton; }
    Button* infoSubmitButton() const { return m_infoSubmit; }
    Button* infoBackButton() const { return m_infoBack; }
    Button* passwordSubmitButton() const { return m_passwordSubmit; }
    Button* passwordBackButton() const { return m_passwordBack; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    NetRequestClient& client() const;
    QWidget* hostView() const;
    void addEditInfoView();
    void addEditPWView();
    void togglePage(QWidget* page, std::function<void()> atStart);
    // The user leaves: stored user and favourites gone, the account screen back to "账户".
    void forgetUser();

    NetRequestClient* m_client = nullptr;
    QPointer<AccountViewController> m_accountVC;
    SmsCodeCountdown m_countdown;
    bool m_nicknameRunning = false;
    bool m_passwordRunning = false;

    Label* m_nicknameLabel = nullptr;
    QWidget* m_editInfoView = nullptr;
    Label* m_infoBindPhoneLabel = nullptr;
    TextField* m_nickNameField = nullptr;
    QWidget* m_editPWView = nullptr;
    Label* m_editPWBindPhoneLabel = nullptr;
    Button* m_validForEditPWBtn = nullptr;
    TextField* m_validNumberText = nullptr;
    TextField* m_orginPwdText = nullptr;
    TextField* m_newPwdText = nullptr;
    TextField* m_cfPwdText = nullptr;
    Button* m_logoutButton = nullptr;
    Button* m_editInfoButton = nullptr;
    Button* m_editPasswordButton = nullptr;
    Button* m_infoSubmit = nullptr;
    Button* m_infoBack = nullptr;
    Button* m_passwordSubmit = nullptr;
    Button* m_passwordBack = nullptr;
};
