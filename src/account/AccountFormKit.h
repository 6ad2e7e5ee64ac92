// What the account forms share: their colours, the look of their fields,
// labels and buttons, the trimming of typed values, and the toasts and
// loading overlay in the view that holds a form.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

class Button;
class Label;
class QWidget;
class TextField;
class TextFieldDelegate;

namespace AccountFormKit {

inline const QColor PageGrey{236, 236, 236};
inline const QColor ProfileGrey{237, 238, 240};
inline const QColor NameGrey{53, 53, 53};
inline const QColor LabelGrey{89, 89, 89};
inline const QColor LinkBlue{141, 186, 220};
inline const QColor LoginBlue{78, 179, 252};
inline const QColor ActionBlue{78, 179, 251};
inline const QColor BorderBlue{107, 180, 254};
inline const QColor RegisterRed{240, 108, 86};
inline const QColor Grey{128, 128, 128};

// Blanks and tabs (the white-space set, not line breaks) trimmed from both ends.
QString trimmedBlanks(const QString& text);

// The rules every form applies to a new password and its confirmation, in
// their order: the toast of the first one broken, empty when all hold.
// Lengths count UTF-16 code units; the comparison is exact.
QString passwordRefusal(const QString& password, const QString& confirmation);

enum class InputKind { Text, NumberPad, Password };

// A form field: white, black system text of 20, clear button while editing.
TextField* makeField(QWidget* parent, int x, int y, int w, int h, InputKind kind, TextFieldDelegate* delegate);
// A page label: label grey, "Helvetica-Bold" 20, clear.
Label* makePageLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, bool rightAligned = false);
// A filled button: background, white system title of 20, corner radius 5, optional 1-pt border.
Button* makeFilledButton(QWidget* parent, const QString& title, const QColor& background, bool border);
// A text link: coloured bold title of size (the bold system font, or fontName when given).
Button* makeLinkButton(QWidget* parent, const QString& title, const QColor& color, double size,
                       const QString& fontName = QString());

// The single subview of a page, which holds its fields and buttons.
QWidget* pageContainer(QWidget* page);
// Grows a container to hold all its subviews (some buttons reach below the
// container's frame, which the widgets would otherwise cut off).
void growToHoldSubviews(QWidget* container);
// Empties the fields among the container's subviews (but `except`) and takes their focus away.
void clearFields(QWidget* container, const TextField* except = nullptr);
// Tab and Shift+Tab: the next or previous field of the list, round; the first
// (or last) when none of them has the focus.
void moveFocus(const QList<TextField*>& fields, bool next);
// The return key: the field after this one in the chain takes the focus, the
// last one gives it up. False when the field is not in the chain.
bool focusAfterReturn(const QList<TextField*>& chain, TextField* field);

// The view that holds a form; toasts and the loading overlay go there.
void toast(QWidget* host, const QString& text);
void showLoading(QWidget* host, const QString& word);
void hideLoading(QWidget* host);

} // namespace AccountFormKit
