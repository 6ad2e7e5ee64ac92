// A one-line text field: placeholder, secure entry, digits only where a number
// pad is asked for, a clear button while editing, clearing when editing
// begins, and a delegate that may refuse editing or handle the return key.
#pragma once

#include "uikit/Delegate.h"

#include <QLineEdit>
#include <QPixmap>

class TextField;

class TextFieldDelegate : public DelegateBase {
public:
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual void textFieldDidEndEditing(TextField*) {}
    // The return key; true lets the field go on as usual.
    virtual bool textFieldShouldReturn(TextField*) { return true; }
    // Whether replacing the characters in [start, start + length) by text is allowed.
    virtual bool shouldChangeCharactersInRange(TextField*, int /*start*/, int /*length*/, const QString& /*text*/)
    {
        return true;
    }
};

class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class KeyboardType { Default, NumberPad };

    explicit TextField(QWidget* parent = nullptr);

    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }
    TextFieldDelegate* delegate() const { return m_delegate.get(); }

    void setSecureTextEntry(bool on);
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return m_keyboard; }
    // The clear button shows while the field is being edited and holds text.
    void setClearButtonWhileEditing(bool on);
    void setClearsOnBeginEditing(bool on) { m_clearsOnBegin = on; }
    void setTextColor(const QColor& color);
    void setPlaceholderColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setBackgroundPattern(const QPixmap& pattern);
    void setCornerRadius(double radius);

    bool isEditing() const { return hasFocus(); }
    bool becomeFirstResponder();
    void resignFirstResponder() { clearFocus(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void updateClearButton();
    DelegatePtr<TextFieldDelegate> m_delegate;
    KeyboardType m_keyboard = KeyboardType::Default;
    bool m_clearWhileEditing = false;
    bool m_clearsOnBegin = false;
    bool m_focusApproved = false;
    QColor m_background = Qt::transparent;
    QPixmap m_pattern;
    double m_radius = 0;
};
