/*
 * Builds the quality picker's column of buttons from the keys offered and reports a tap on a new
 * quality to its delegate. The constructor sizes the view to its background image before
 * reloadDefinitionsWith() lays out the buttons, because the layout reads width() and height().
 * Each button's index is stored as its tag, which lets definitionBtnClicked() find the tapped key
 * in m_nameArray.
 */
#include "player/PlayerDefinitionView.h"

#include "player/PanelSelection.h"

#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <array>

namespace {
// A known quality: the key matched against the offered keys, and the title shown on its button.
struct Quality {
    const char* key;
    const char* title;
};
// Display order.
const std::array<Quality, 5> Qualities{{
    {"4k", "4k"},
    {"sd", "超清"},
    {"hd", "高清"},
    {"std", "标清"},
    {"low", "流畅"},
}};

// Case-insensitive match, so "SD" and "sd" count as the same quality.
bool sameKey(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

PlayerDefinitionView::PlayerDefinitionView(const QRect& frame, const QStringList& otherDefinitions,
                                           const QString& currentDefinition, QWidget* parent)
    : ImageView(parent)
{
    setObjectName(QStringLiteral("PlayerDefinitionView"));
    setImage(UIImage::imageNamed(QStringLiteral("player_function_bg")));
    move(frame.topLeft());
    sizeToFit();
    reloadDefinitionsWith(otherDefinitions, currentDefinition);
}

QString PlayerDefinitionView::titleForDefinition(const QString& definition)
{
    // A key that matches no known quality, such as "8k", falls through to an empty title.
    for (const Quality& q : Qualities)
        if (sameKey(definition, q.key))
            return QString::fromUtf8(q.title);
    return QString();
}

QList<Button*> PlayerDefinitionView::buttons() const
{
    QList<Button*> out;
    for (QWidget* w : UI::subviews(this))
        if (auto* b = qobject_cast<Button*>(w))
            out.append(b);
    return out;
}

void PlayerDefinitionView::reloadDefinitionsWith(const QStringList& otherDefinitions, const QString& currentDefinition)
{
    m_nameArray.clear();
    // The current key joins the others, so it is shown whenever it is a known quality.
    const QStringList offered = otherDefinitions + QStringList{currentDefinition};
    // Walking Qualities on the outside gives display order and drops unknown keys. The break keeps
    // one entry per quality, so ["HD", "hd", "low"] yields ["HD", "low"].
    for (const Quality& q : Qualities) {
        for (const QString& key : offered) {
            if (sameKey(key, q.key)) {
                m_nameArray.append(key);
                break;
            }
        }
    }
    m_currentIndex = -1;
    for (qsizetype i = 0; i < m_nameArray.size(); ++i)
        if (m_nameArray[i].compare(currentDefinition, Qt::CaseInsensitive) == 0)
            m_currentIndex = int(i);

    m_selectedBtn = nullptr;
    UI::removeAllSubviews(this);
    const double w = width();
    const int n = int(m_nameArray.size());
    // Centres the column vertically: a 120-high background with 3 keys gives top (120 - 90) / 2 =
    // 15.
    const double top = (height() - ButtonHeight * n) / 2.0;
    for (int i = 0; i < n; ++i) {
        auto* button = new Button(this);
        UI::setFrame(button, 2, top + ButtonHeight * i, w - 4, ButtonHeight);
        button->setBackgroundColor(Qt::black);
        button->setTitle(titleForDefinition(m_nameArray[i]));
        button->setTitleFont(Font::system(16));
        button->setTitleColor(Qt::white);
        PanelSelection::styleButton(button);
        UI::setTag(button, i);
        connect(button, &Control::touchUpInside, this, [this, button] { definitionBtnClicked(button); });
        // Every button but the last gets a 1-pixel divider along its bottom edge. The divider
        // ignores the mouse, so taps reach the button.
        if (i < n - 1) {
            auto* line = new View(button);
            line->setObjectName(QStringLiteral("definitionLine"));
            line->setBackgroundColor(QColor(128, 128, 128, 204));
            line->setGeometry(2, ButtonHeight - 1, int(w) - 8, 1);
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        if (i == m_currentIndex) {
            button->setSelected(true);
            m_selectedBtn = button;
        }
        button->show();
    }
}

void PlayerDefinitionView::definitionBtnClicked(Button* button)
{
    // A tap on the quality that is already selected reports nothing.
    if (!button || button->isSelected())
        return;
    // The tag is the button's index into m_nameArray, set when the buttons were built.
    const int index = UI::tag(button);
    if (index < 0 || index >= m_nameArray.size())
        return;
    if (m_selectedBtn)
        m_selectedBtn->setSelected(false);
    button->setSelected(true);
    m_selectedBtn = button;
    // The key goes out in the spelling it was offered in, not the lower-case key of the table.
    if (auto* d = m_delegate.get())
        d->definitionClickedAt(m_nameArray[index]);
}
