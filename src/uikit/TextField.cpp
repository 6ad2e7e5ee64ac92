/*
 * TextField is a QLineEdit styled through its palette that paints its own optionally rounded
 * background or pattern under the text. A delegate gates editing at two points:
 * becomeFirstResponder asks it before focusing, and focusInEvent asks it for focus arriving any
 * other way. m_focusApproved links the two so that the delegate is asked only once. Printable
 * keystrokes are also offered to the delegate before QLineEdit handles them.
 */
#include "uikit/TextField.h"

#include "uikit/Font.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    // A transparent Base color lets the background drawn in paintEvent show through the text area.
    setFrame(false);
    setFont(Font::system(17));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(199, 199, 205));
    setPalette(p);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::textChanged, this, [this] { updateClearButton(); });
    // Calls textFieldShouldReturn; its result is not used here.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_delegate)
            m_delegate->textFieldShouldReturn(this);
    });
}

void TextField::setSecureTextEntry(bool on)
{
    setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboard = type;
    // The pattern ends in *, so an empty field is accepted as well as any run of digits; other
    // keyboard types remove the validator.
    if (type == KeyboardType::NumberPad)
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    else
        setValidator(nullptr);
}

void TextField::setClearButtonWhileEditing(bool on)
{
    m_clearWhileEditing = on;
    updateClearButton();
}

void TextField::updateClearButton()
{
    // All three conditions must hold: the option is on, the field has focus and it holds text.
    setClearButtonEnabled(m_clearWhileEditing && hasFocus() && !text().isEmpty());
}

void TextField::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, color);
    setPalette(p);
}

void TextField::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void TextField::setBackgroundPattern(const QPixmap& pattern)
{
    m_pattern = pattern;
    update();
}

void TextField::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

bool TextField::becomeFirstResponder()
{
    // A field that is already focused returns true without asking the delegate again.
    if (hasFocus())
        return true;
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(this))
        return false;
    // The flag is set only for the duration of setFocus, so only a focus-in delivered during that
    // call skips the delegate's second check.
    m_focusApproved = true;
    setFocus(Qt::OtherFocusReason);
    m_focusApproved = false;
    // Reports whether focus actually arrived, since setFocus can leave the field unfocused.
    return hasFocus();
}

void TextField::mousePressEvent(QMouseEvent* e)
{
    // Qt gives a widget click focus before it delivers the press, so no focus here means
    // focusInEvent has already cleared it.
    if (!hasFocus()) {
        // Editing was refused: the tap stays the field's, no editing starts.
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TextField::focusInEvent(QFocusEvent* e)
{
    if (!m_focusApproved && m_delegate && !m_delegate->textFieldShouldBeginEditing(this)) {
        // Returns before QLineEdit's handler, so no cursor or editing state is set up.
        clearFocus();
        return;
    }
    // Clears before QLineEdit's focus handling; the textChanged signal updates the clear button
    // while the field has no focus yet, so it is updated again after.
    if (m_clearsOnBegin)
        clear();
    QLineEdit::focusInEvent(e);
    updateClearButton();
    if (m_delegate)
        m_delegate->textFieldDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    updateClearButton();
    if (m_delegate)
        m_delegate->textFieldDidEndEditing(this);
}

void TextField::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    // Only printable text is offered, so Backspace, Delete and arrow keys skip the delegate. With
    // "abc" and "b" selected, the range is start 1, length 1; with no selection it is the cursor
    // position and length 0.
    if (m_delegate && !typed.isEmpty() && typed.at(0).isPrint()) {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int length = hasSelectedText() ? int(selectedText().size()) : 0;
        if (!m_delegate->shouldChangeCharactersInRange(this, start, length, typed)) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TextField::paintEvent(QPaintEvent* e)
{
    // Nothing is drawn when the color is fully transparent and there is no pattern; a pattern
    // takes precedence over the color.
    if (m_background.alpha() > 0 || !m_pattern.isNull()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
        p.setPen(Qt::NoPen);
        p.setBrush(!m_pattern.isNull() ? QBrush(m_pattern) : QBrush(m_background));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.drawPath(path);
    }
    QLineEdit::paintEvent(e);
}
