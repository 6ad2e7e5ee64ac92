// The SMS verification code of the account forms: a tap asks the CMS to send
// a code and starts a 60-second countdown in the code button's title, during
// which further taps do nothing. The reply's "sms_code_id" is kept per module
// name ("user_registe", "reset_user_passwd") and goes back with the code.
//
// Every request carries a generation: a reply to a request that was
// superseded (a later tap, or the form was left or closed) is ignored.
#pragma once

#include "platform/Clock.h"
#include "uikit/Control.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class NetRequestClient;
class QWidget;

class SmsCodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int CountdownSeconds = 60;
    static inline const QString IdleTitle = QStringLiteral("获取验证码");

    explicit SmsCodeCountdown(QObject* parent = nullptr);
    ~SmsCodeCountdown() override;

    // The code buttons: all of them are restored when a countdown ends;
    // currentButton names the one that counts.
    void setButtons(const QList<Button*>& buttons);
    std::function<Button*()> currentButton;
    // Where refusals are toasted (looked up when the reply arrives).
    std::function<QWidget*()> toastView;

    // The running countdown's timer, null when idle.
    UITimer* validTimer() const;
    bool isCounting() const;
    int intCountDownNumber() const { return m_count; }

    // A tap on a code button: does nothing while a countdown runs; toasts
    // "请输入手机号码" when the trimmed phone number is empty; otherwise starts
    // the countdown (first tick at once) and sends the request.
    void getValidNumber(NetRequestClient& client, const QString& phone, const QString& module);
    // One tick of the countdown.
    void countDown();
    // Ends a running countdown and restores the buttons; nothing when idle.
    void stopValidTimer();
    // The form is left: the countdown ends and a reply still on its way is ignored.
    void abandon();

    // The code id of the last accepted reply for module; empty when none.
    QString smsCodeIdString(const QString& module) const { return m_codeIds.value(module); }
    void clearSmsCodeIdString(const QString& module) { m_codeIds.remove(module); }

    // A code button in its idle look: "获取验证码", black, grey while highlighted.
    static void styleIdleButton(Button* button);

private:
    void toast(const QString& text);

    QList<QPointer<Button>> m_buttons;
    QPointer<UITimer> m_timer;
    int m_count = CountdownSeconds;
    quint64 m_generation = 0;
    QHash<QString, QString> m_codeIds;
};
