/*
 * Builds and runs an alert. The constructor collects the button titles. show() covers a host
 * widget with the dim overlay, builds the box and adds the alert to a static list of shown alerts.
 * A button tap dismisses the alert, then calls the delegate and onClick. Both dismiss() and the
 * destructor take the alert off that list, and dismiss() deletes it later.
 */
#include "uikit/AlertView.h"

#include "uikit/Control.h"
#include "uikit/Geometry.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
std::vector<AlertView*>& shownAlerts()
{
    // A function-local static, made on first use.
    static std::vector<AlertView*> v;
    return v;
}
constexpr int BoxWidth = 270;
constexpr int ButtonHeight = 44;
} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : View(nullptr)
    , m_title(title)
    , m_message(message)
    , m_delegate(delegate)
{
    // A null title means no cancel button, while an empty non-null one still makes one. With "取消"
    // and {"确定"} the buttons are 取消, 确定 and the cancel index is 0; with no cancel title, the other
    // titles start at index 0.
    if (!cancelButtonTitle.isNull()) {
        m_buttons.append(cancelButtonTitle);
        m_cancelIndex = 0;
    }
    m_buttons += otherButtonTitles;
    setBackgroundColor(QColor(0, 0, 0, 102));
    UI::setActsAsControl(this, true);
}

AlertView::~AlertView()
{
    auto& v = shownAlerts();
    // Takes off the list an alert that is deleted while shown, without dismiss().
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    // An index out of range gives a null string.
    return m_buttons.value(index);
}

void AlertView::setMessageAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept, and a box that is already built is rebuilt to apply them.
    m_messageAlignment = alignment & Qt::AlignHorizontal_Mask;
    if (m_box)
        build();
}

QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> out;
    // Returns a copy, so a caller may tap or dismiss alerts while walking it.
    for (AlertView* a : shownAlerts())
        out.append(a);
    return out;
}

void AlertView::build()
{
    // Any earlier box goes first, so a rebuild replaces it.
    delete m_box;
    auto* box = new View(this);
    box->setBackgroundColor(QColor(248, 248, 248));
    box->setCornerRadius(8);
    m_box = box;
    // y runs down the box: 20 of top padding, the title plus 4, the message capped at 360, then 20
    // before the buttons. A 20-high title with no message and two buttons makes the box
    // 20+24+20+44 = 108 high.
    int y = 20;
    const int inner = BoxWidth - 32;
    if (!m_title.isEmpty()) {
        auto* t = new Label(m_title, box);
        t->setObjectName(QStringLiteral("alertTitle"));
        t->setFont(Font::boldSystem(17));
        t->setTextAlignment(Qt::AlignHCenter);
        t->setNumberOfLines(0);
        t->resize(inner, 0);
        const QSize s = t->sizeThatFits(inner);
        t->setGeometry(16, y, inner, s.height());
        y += s.height() + 4;
    }
    if (!m_message.isEmpty()) {
        auto* m = new Label(m_message, box);
        m->setObjectName(QStringLiteral("alertMessage"));
        m->setFont(Font::system(14));
        m->setTextAlignment(m_messageAlignment);
        m->setNumberOfLines(0);
        const QSize s = m->sizeThatFits(inner);
        const int h = std::min(s.height(), 360);
        m->setGeometry(16, y, inner, h);
        y += h;
    }
    y += 20;
    const int n = int(m_buttons.size());
    // Exactly two buttons share one row, each 135 wide; any other count stacks them at full width.
    const bool sideBySide = n == 2;
    auto makeButton = [&](int index, const QRect& r) {
        auto* b = new Button(box);
        b->setObjectName(QStringLiteral("alertButton%1").arg(index));
        b->setTitle(m_buttons[index]);
        b->setTitleColor(QColor(0, 122, 255));
        b->setTitleColor(QColor(0, 122, 255, 120), Control::Highlighted);
        b->setTitleFont(index == m_cancelIndex ? Font::boldSystem(17) : Font::system(17));
        b->setGeometry(r);
        connect(b, &Control::touchUpInside, this, [this, index] { tapButton(index); });
        // A hairline above (and between) the buttons.
        auto* line = new QWidget(box);
        UI::setBackgroundColor(line, QColor(200, 200, 204));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setGeometry(r.x(), r.y(), r.width(), 1);
        if (sideBySide && index == 1) {
            auto* v = new QWidget(box);
            UI::setBackgroundColor(v, QColor(200, 200, 204));
            v->setAttribute(Qt::WA_TransparentForMouseEvents);
            v->setGeometry(r.x(), r.y(), 1, r.height());
        }
    };
    if (sideBySide) {
        makeButton(0, QRect(0, y, BoxWidth / 2, ButtonHeight));
        makeButton(1, QRect(BoxWidth / 2, y, BoxWidth - BoxWidth / 2, ButtonHeight));
        y += ButtonHeight;
    } else {
        // The cancel button goes last when the buttons are stacked.
        QList<int> order;
        // Three buttons with the cancel at 0 stack in the order 1, 2, 0.
        for (int i = 0; i < n; ++i)
            if (i != m_cancelIndex)
                order.append(i);
        if (m_cancelIndex >= 0)
            order.append(m_cancelIndex);
        for (int i : order) {
            makeButton(i, QRect(0, y, BoxWidth, ButtonHeight));
            y += ButtonHeight;
        }
    }
    box->resize(BoxWidth, y);
    layoutBox();
    box->show();
}

void AlertView::layoutBox()
{
    if (m_box)
        m_box->move((width() - m_box->width()) / 2, (height() - m_box->height()) / 2);
}

void AlertView::show()
{
    if (m_shown)
        return;
    // The key window comes first, else the first visible top-level widget that is not an alert.
    QWidget* host = Window::keyWindow();
    if (!host) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops)
            if (w->isVisible() && !qobject_cast<AlertView*>(w)) {
                host = w;
                break;
            }
    }
    if (host) {
        setParent(host);
        setGeometry(host->rect());
        // Watching the host lets eventFilter keep the overlay sized to it.
        host->installEventFilter(this);
    } else {
        resize(LandscapeScreenWidth, LandscapeScreenHeight);
    }
    // The box is built after the geometry is set, so layoutBox centres it in the final size.
    build();
    m_shown = true;
    shownAlerts().push_back(this);
    QWidget::show();
    // Puts the alert on top of the host's other children.
    raise();
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return View::eventFilter(watched, event);
}

void AlertView::dismiss()
{
    if (!m_shown)
        return;
    m_shown = false;
    auto& v = shownAlerts();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    // Deleted later, not now, so tapButton can still hand this alert to the delegate.
    deleteLater();
}

void AlertView::tapButton(int index)
{
    if (!m_shown || index < 0 || index >= int(m_buttons.size()))
        return;
    // Dismissing first takes the alert off visibleAlerts before the delegate hears of the tap.
    dismiss();
    // The delegate may delete the alert outright; the guard then skips onClick.
    QPointer<AlertView> self(this);
    if (m_delegate)
        m_delegate->clickedButtonAtIndex(this, index);
    if (self && onClick)
        onClick(index);
}

void AlertView::mousePressEvent(QMouseEvent* e)
{
    // The dimmed overlay swallows touches.
    e->accept();
}

void AlertView::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
}
