/*
 * Drives the code button's countdown and the SMS code request together. getValidNumber starts a
 * repeating one-second timer whose ticks run countDown, then sends the request; the reply either
 * stores the code id for its module or ends the countdown. stopValidTimer is the only way back to
 * idle, and it restores every registered button. m_generation ties each reply to the request that
 * sent it, so abandon or a newer request turns older replies into no-ops.
 */
#include "account/SmsCodeCountdown.h"

#include "account/AccountFormKit.h"
#include "account/AccountReply.h"
#include "net/NetRequestClient.h"
#include "platform/Clock.h"
#include "uikit/Control.h"
#include "uikit/Font.h"

SmsCodeCountdown::SmsCodeCountdown(QObject* parent)
    : QObject(parent)
{
}

SmsCodeCountdown::~SmsCodeCountdown()
{
    delete m_timer.data();
}

void SmsCodeCountdown::styleIdleButton(Button* button)
{
    button->setTitle(IdleTitle);
    button->setTitleColor(Qt::black);
    button->setTitleColor(AccountFormKit::Grey, Control::Highlighted);
    button->setTitleFont(Font::named(QStringLiteral("Helvetica-Bold"), 20));
    button->sizeToFit();
}

void SmsCodeCountdown::setButtons(const QList<Button*>& buttons)
{
    m_buttons.clear();
    for (Button* b : buttons)
        m_buttons.append(b);
}

UITimer* SmsCodeCountdown::validTimer() const
{
    return m_timer;
}

bool SmsCodeCountdown::isCounting() const
{
    return m_timer && m_timer->isActive();
}

void SmsCodeCountdown::toast(const QString& text)
{
    AccountFormKit::toast(toastView ? toastView() : nullptr, text);
}

void SmsCodeCountdown::getValidNumber(NetRequestClient& client, const QString& phoneText, const QString& module)
{
    if (isCounting())
        return;
    const QString phone = AccountFormKit::trimmedBlanks(phoneText);
    if (phone.isEmpty()) {
        toast(QStringLiteral("请输入手机号码"));
        return;
    }

    if (Button* button = currentButton ? currentButton() : nullptr)
        button->setTitleColor(AccountFormKit::Grey);
    m_count = CountdownSeconds;
    // A timer left non-null but inactive is discarded before the new one replaces it, so only one
    // timer ticks into countDown.
    delete m_timer.data();
    m_timer = UITimer::scheduledTimer(1.0, true, this, [this] { countDown(); });
    // Firing at once shows the count straight away instead of leaving the idle title up for the
    // first second.
    m_timer->fire();

    // The generation is bumped before sending, so both callbacks compare it with the value current
    // when they arrive; any later tap or abandon makes them return early.
    const quint64 generation = ++m_generation;
    client.requestAPIType(
        RequestAPITypeSmsCode,
        {{QStringLiteral("qvs_func"), QStringLiteral("get_sms_code")},
         {QStringLiteral("qvs_phone_number"), phone},
         {QStringLiteral("qvs_module_name"), module}}, this,
        [this, generation, module](const HttpOperationPtr&, const QVariant& reply) {
            if (generation != m_generation)
                return;
            const QString codeId = AccountReply::textValue(reply, QStringLiteral("sms_code_id"));
            // A successful reply leaves the countdown running; only a refusal or a network error
            // ends it early.
            if (AccountReply::stateIsZeroOrMissing(reply) && !codeId.isEmpty()) {
                m_codeIds.insert(module, codeId);
                return;
            }
            stopValidTimer();
            toast(AccountReply::reasonOr(reply, QStringLiteral("获取验证码失败")));
        },
        [this, generation](const HttpOperationPtr&, const NetError&) {
            if (generation != m_generation)
                return;
            stopValidTimer();
        });
}

void SmsCodeCountdown::countDown()
{
    const int n = m_count;
    m_count = n - 1;
    // Worked run: the first tick takes 60 and shows 59. The tick with n == 1 shows 0. The next
    // tick has n == 0 and stops, and stopValidTimer also resets the -1 just stored back to 60.
    if (n > 0) {
        if (Button* button = currentButton ? currentButton() : nullptr) {
            button->setTitle(QStringLiteral("重新获取(%1)").arg(n - 1));
            button->sizeToFit();
        }
    } else {
        stopValidTimer();
    }
}

void SmsCodeCountdown::stopValidTimer()
{
    if (!isCounting())
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
    m_count = CountdownSeconds;
    for (const QPointer<Button>& button : m_buttons) {
        if (!button)
            continue;
        button->setTitle(IdleTitle);
        button->setTitleColor(Qt::black);
        button->sizeToFit();
    }
}

void SmsCodeCountdown::abandon()
{
    ++m_generation;
    stopValidTimer();
}
