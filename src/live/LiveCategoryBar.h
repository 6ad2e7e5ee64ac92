// The bar of category buttons above the live screen's channel pages: one
// 69.6-point button per category, tagged 1000 + its index; five fill the bar,
// from six on it scrolls. The chosen button is white with a brand-coloured
// title, the others brand-coloured with white titles.
#pragma once

#include "uikit/ScrollView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class Button;

class LiveCategoryBar : public ScrollView {
    Q_OBJECT
public:
    static constexpr double TitleFontSize = 18;

    explicit LiveCategoryBar(QWidget* parent = nullptr);

    // Replaces the buttons by one per name.
    void setCategoryNames(const QStringList& names);
    QList<Button*> buttons() const { return m_buttons; }
    Button* buttonWithTag(int tag) const;

    // Marks button as the chosen one (the previous one loses the mark).
    void markChosen(Button* button);
    Button* chosenButton() const { return m_chosen; }

signals:
    void categoryButtonTapped(Button* button);

private:
    QList<Button*> m_buttons;
    QPointer<Button> m_chosen;
};
