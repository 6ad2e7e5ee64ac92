/*
 * Builds and runs the feedback client's own modal screen. The constructor fixes the sheet's size
 * and title, viewDidLoad lays out a title bar with a close button, a text box and a send button,
 * and both buttons act through touchUpInside connections. send() trims the text, hands it to
 * LocalFeedbackClient::sendFeedback and uses the returned FeedbackDelivery to choose between a
 * refusal toast that keeps the text and a thank-you toast followed by dismissal.
 * LocalFeedbackClient's presenting method also lives here, as it makes this controller.
 */
#include "app/FeedbackViewController.h"

#include "Common/ShareMethods.h"
#include "app/ServiceClients.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/View.h"

#include <QPlainTextEdit>

namespace {
// Shared by the title bar and the send button so both carry one colour.
const QColor ThemeColor(2, 85, 133);
}

// The controller keeps the client pointer without owning it; send() checks it for null before use.
FeedbackViewController::FeedbackViewController(LocalFeedbackClient* client, QObject* parent)
    : ViewController(parent), m_client(client)
{
    setModalPresentationStyle(PresentationStyle::FormSheet);
    setPreferredContentSize(QSize(540, 400));
    setTitle(QStringLiteral("意见反馈"));
}

void FeedbackViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QWidget* root = view();
    // All geometry below comes from the root view's size at load time, so a later resize does not
    // move the controls.
    const int w = root->width();
    const int h = root->height();

    auto* bar = new View(root);
    bar->setBackgroundColor(ThemeColor);
    bar->setGeometry(0, 0, w, 50);
    auto* title = new Label(this->title(), bar);
    title->setGeometry(0, 0, w, 50);
    title->setTextAlignment(Qt::AlignHCenter);
    title->setFont(Font::boldSystem(20));
    title->setTextColor(Qt::white);

    // Made after the title label, so it is stacked above the label that covers the whole bar and
    // receives the taps.
    m_close = new Button(bar);
    m_close->setTitle(QStringLiteral("关闭"));
    m_close->setTitleColor(Qt::white);
    m_close->setTitleFont(Font::system(16));
    m_close->setGeometry(10, 10, 60, 30);
    connect(m_close, &Control::touchUpInside, this, [this] { dismissViewControllerAnimated(true); });

    m_text = new QPlainTextEdit(root);
    // The box starts under the 50-high bar and leaves 80 at the bottom for the button; with a
    // 540x400 root it is 500x250 at (20, 70) and ends at 320.
    m_text->setGeometry(20, 70, w - 40, h - 150);
    m_text->setPlaceholderText(QStringLiteral("请写下您的意见或建议"));
    m_text->setFont(Font::system(16));

    m_send = new Button(root);
    m_send->setTitle(QStringLiteral("发送"));
    m_send->setTitleColor(Qt::white);
    m_send->setTitleFont(Font::boldSystem(18));
    m_send->setBackgroundColor(ThemeColor);
    m_send->setCornerRadius(5);
    // Centred below the text box; with w = 540 and h = 400 this is (190, 340, 160, 40).
    m_send->setGeometry((w - 160) / 2, h - 60, 160, 40);
    connect(m_send, &Control::touchUpInside, this, [this] { send(); });
}

void FeedbackViewController::send()
{
    // Trimming means a text of spaces or newlines alone counts as empty and is refused.
    const QString text = m_text ? m_text->toPlainText().trimmed() : QString();
    if (text.isEmpty()) {
        ShareMethods::showToastBy(QStringLiteral("请输入反馈内容"), view());
        return;
    }
    // With no client the result is the same "not connected" reason the local client itself
    // returns, so the user sees a single message.
    const FeedbackDelivery delivery = m_client ? m_client->sendFeedback(text)
                                               : FeedbackDelivery{false, LocalFeedbackClient::NotConnectedReason};
    if (!delivery.sent) {
        // The text stays in the box, to be sent later or copied elsewhere.
        ShareMethods::showToastBy(NotSentFormat.arg(delivery.reason), view());
        return;
    }
    // The toast goes on the window rather than this view, because the view is dismissed on the
    // next line.
    if (QWidget* host = view()->window())
        ShareMethods::showToastBy(SentToast, host);
    dismissViewControllerAnimated(true);
}

// Logs the call even when presenter is null; only then is no screen made.
void LocalFeedbackClient::presentModalFeedbackViewController(ViewController* presenter, bool animated)
{
    m_log->record(QStringLiteral("feedback.presentModalFeedbackViewController()"));
    if (presenter)
        presenter->presentViewController(new FeedbackViewController(this), animated);
}
