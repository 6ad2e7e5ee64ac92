/*
 * Implements the account forms' shared helpers as free functions that keep no state of their own.
 * Factories give fields, labels and buttons one look, and passwordRefusal returns a toast text, or
 * empty text when the input is accepted. The focus moves walk a list of fields that the caller
 * supplies. Toasts and the loading overlay go through ShareMethods and the shared AppConfig, keyed
 * by the host view.
 */
#include "account/AccountFormKit.h"

#include "Common/AppConfig.h"
#include "Common/ShareMethods.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/Label.h"
#include "uikit/TextField.h"
#include "uikit/ViewHelpers.h"

#include <QApplication>

namespace AccountFormKit {

namespace {

bool isBlank(QChar c)
{
    // Tabs are not in the Separator_Space category, so they are checked on their own; line breaks
    // fall in neither group and survive trimming.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString trimmedBlanks(const QString& text)
{
    // Two indices walk in from each end, so an all-blank text leaves begin == end and gives an
    // empty result.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString passwordRefusal(const QString& password, const QString& confirmation)
{
    // The checks run in this order, so a 3-character password that also differs from its
    // confirmation gets only the length message.
    if (password.size() < 6)
        return QStringLiteral("密码不能少于6位");
    if (password.size() > 20)
        return QStringLiteral("密码不能多于20位");
    if (password != confirmation)
        return QStringLiteral("两次密码输入不一致");
    return QString();
}

TextField* makeField(QWidget* parent, int x, int y, int w, int h, InputKind kind, TextFieldDelegate* delegate)
{
    auto* field = new TextField(parent);
    field->setGeometry(x, y, w, h);
    field->setBackgroundColor(Qt::white);
    field->setTextColor(Qt::black);
    field->setFont(Font::system(20));
    field->setTextMargins(6, 0, 6, 0);
    field->setClearButtonWhileEditing(true);
    field->setDelegate(delegate);
    if (kind == InputKind::NumberPad)
        field->setKeyboardType(TextField::KeyboardType::NumberPad);
    // Password fields hide their text, and the style sheet picks the character that replaces each
    // typed one.
    if (kind == InputKind::Password) {
        field->setSecureTextEntry(true);
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9899; }")); // dots of a moderate size
    }
    return field;
}

Label* makePageLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, bool rightAligned)
{
    auto* label = new Label(text, parent);
    label->setGeometry(x, y, w, h);
    label->setTextColor(LabelGrey);
    label->setFont(Font::named(QStringLiteral("Helvetica-Bold"), 20));
    label->setTextAlignment(rightAligned ? Qt::AlignRight : Qt::AlignLeft);
    return label;
}

Button* makeFilledButton(QWidget* parent, const QString& title, const QColor& background, bool border)
{
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleFont(Font::system(20));
    button->setBackgroundColor(background);
    button->setCornerRadius(5);
    if (border)
        button->setBorder(1, BorderBlue);
    return button;
}

Button* makeLinkButton(QWidget* parent, const QString& title, const QColor& color, double size,
                       const QString& fontName)
{
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setTitleColor(color);
    // An empty fontName picks the bold system font; otherwise the named font is used at the same
    // size.
    button->setTitleFont(fontName.isEmpty() ? Font::boldSystem(size) : Font::named(fontName, size));
    return button;
}

QWidget* pageContainer(QWidget* page)
{
    // A null page gives an empty list and so a null container, as does a page with no subviews.
    const QList<QWidget*> children = page ? UI::subviews(page) : QList<QWidget*>();
    return children.isEmpty() ? nullptr : children.first();
}

void growToHoldSubviews(QWidget* container)
{
    const QRect held = container->childrenRect();
    // childrenRect's right() and bottom() are inclusive, hence the + 1: a child that reaches x 299
    // needs a width of 300. The container never shrinks.
    container->resize(std::max(container->width(), held.right() + 1), std::max(container->height(), held.bottom() + 1));
}

void clearFields(QWidget* container, const TextField* except)
{
    if (!container)
        return;
    for (QWidget* child : UI::subviews(container)) {
        auto* field = qobject_cast<TextField*>(child);
        // Subviews that are not TextFields, and the excepted field, are left as they are.
        if (!field || field == except)
            continue;
        field->clear();
        field->resignFirstResponder();
    }
}

void moveFocus(const QList<TextField*>& fields, bool next)
{
    const qsizetype count = fields.size();
    if (count == 0)
        return;
    // Focus outside the list, or on a widget that is not a TextField, gives -1.
    const qsizetype at = fields.indexOf(qobject_cast<TextField*>(QApplication::focusWidget()));
    // Wraps both ways. With 4 fields and the focus on index 3, next gives (3 + 1) % 4 = 0; on
    // index 0, previous gives (0 + 3) % 4 = 3. Adding count - 1 instead of subtracting 1 keeps the
    // index from going negative.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    fields.at(to)->becomeFirstResponder();
}

bool focusAfterReturn(const QList<TextField*>& chain, TextField* field)
{
    const qsizetype at = chain.indexOf(field);
    if (at < 0)
        return false;
    // The last field in the chain gives up focus instead of wrapping to the first.
    if (at + 1 < chain.size())
        chain.at(at + 1)->becomeFirstResponder();
    else
        field->resignFirstResponder();
    return true;
}

void toast(QWidget* host, const QString& text)
{
    ShareMethods::showToastBy(text, host);
}

void showLoading(QWidget* host, const QString& word)
{
    // A null host is ignored here rather than passed to AppConfig.
    if (host)
        AppConfig::shareConfig().showLoadingViewIntoSuperView(host, word);
}

void hideLoading(QWidget* host)
{
    if (host)
        AppConfig::shareConfig().hiddenLoadingViewBySuperView(host);
}

} // namespace AccountFormKit
