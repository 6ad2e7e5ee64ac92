// A modal-looking alert that does not block: show() lays a dimmed overlay with
// the alert box over the key window and returns at once; a tap on a button
// hides the alert and tells the delegate the button's index. The cancel
// button, when given, is index 0; the other buttons follow from 1.
// Tests answer alerts through visibleAlerts() and tapButton().
#pragma once

#include "uikit/Delegate.h"
#include "uikit/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

class AlertView;

class AlertViewDelegate : public DelegateBase {
public:
    virtual void clickedButtonAtIndex(AlertView*, int /*buttonIndex*/) {}
};

class AlertView : public View {
    Q_OBJECT
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    void setDelegate(AlertViewDelegate* delegate) { m_delegate = delegate; }
    AlertViewDelegate* delegate() const { return m_delegate.get(); }
    // Called with the button index after the delegate (for callers without one).
    std::function<void(int)> onClick;

    int numberOfButtons() const { return int(m_buttons.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    // Alignment of the message (centred by default).
    void setMessageAlignment(Qt::Alignment alignment);

    // Shows over the key window (or as a window of its own when there is none).
    void show();
    bool isVisibleAlert() const { return m_shown; }
    // Hides without telling the delegate.
    void dismiss();
    // As a tap on the button: the alert goes, then the delegate hears of it.
    void tapButton(int index);

    static QList<AlertView*> visibleAlerts();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutBox();

    QString m_title;
    QString m_message;
    DelegatePtr<AlertViewDelegate> m_delegate;
    QStringList m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    bool m_shown = false;
    Qt::Alignment m_messageAlignment = Qt::AlignHCenter;
    QWidget* m_box = nullptr;
};
