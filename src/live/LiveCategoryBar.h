// The bar of category buttons above the live screen's channel pages: one
// 69.6-point button per category, tagged 1000 + its index; five fill the bar,
// from six on it scrolls. The chosen button is white with a brand-coloured
// title, the others brand-coloured with white titles. A button is made when it
// scrolls into view (or is asked for), so that a long list costs no more than
// a short one. A drag scrolls the bar wherever it starts (a tap on a button
// chooses it), and so does the wheel, either way.
#pragma once

#include "uikit/ScrollView.h"

#include <QList>
#include <QMap>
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
    // The number of categories listed.
    int count() const { return int(m_names.size()); }
    // The buttons made so far (those in view or asked for), by index.
    QList<Button*> buttons() const { return m_buttons.values(); }
    // The button of a category (made when needed); null for a tag out of range.
    Button* buttonWithTag(int tag);

    // Marks button as the chosen one (the previous one loses the mark).
    void markChosen(Button* button);
    Button* chosenButton() const { return m_chosen; }

    // The bar is all buttons: a drag from one scrolls, and the button's touch is cancelled.
    bool touchesShouldCancelInContentView(QWidget* view) const override;

signals:
    void categoryButtonTapped(Button* button);

protected:
    void contentOffsetDidChange() override;
    void resizeEvent(QResizeEvent* event) override;
    // The bar scrolls only sideways: a vertical wheel turns it too.
    void wheelEvent(QWheelEvent* event) override;

private:
    Button* makeButton(int index);
    void makeButtonsInView();

    QStringList m_names;
    QMap<int, Button*> m_buttons;
    QPointer<Button> m_chosen;
};
