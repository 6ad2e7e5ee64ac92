// The local feedback client's own screen: a title, a text box and a send
// button (the text is kept by the client; nothing leaves the machine), with a
// close button. Presented as a sheet.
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

    // Sends the text (a blank one is refused with a toast) and closes the sheet.
    void send();

protected:
    void viewDidLoad() override;

private:
    LocalFeedbackClient* m_client;
    QPointer<QPlainTextEdit> m_text;
    QPointer<Button> m_send;
    QPointer<Button> m_close;
};
