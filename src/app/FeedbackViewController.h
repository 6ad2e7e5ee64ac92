// The local feedback client's own screen: a title, a text box and a send
// button, with a close button. Presented as a sheet. It says what became of
// the text: thanks and closes once it was sent, else says why not and keeps
// the text in the box.
#pragma once

#include "uikit/ViewController.h"

#include "uikit/Control.h"

#include <QPlainTextEdit>
#include <QPointer>

class LocalFeedbackClient;

class FeedbackViewController : public ViewController {
    Q_OBJECT
public:
    explicit FeedbackViewController(LocalFeedbackClient* client, QObject* parent = nullptr);

    QPlainTextEdit* textView() const { return m_text; }
    Button* sendButton() const { return m_send; }
    Button* closeButton() const { return m_close; }

    // Sends the text (a blank one is refused with a toast); closes the sheet
    // only when the client sent it.
    void send();

    static inline const QString SentToast = QStringLiteral("感谢您的反馈");
    static inline const QString NotSentFormat = QStringLiteral("反馈未发出：%1");

protected:
    void viewDidLoad() override;

private:
    LocalFeedbackClient* m_client;
    QPointer<QPlainTextEdit> m_text;
    QPointer<Button> m_send;
    QPointer<Button> m_close;
};
