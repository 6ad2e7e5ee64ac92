// A home card: the card's picture filling the cell, with its title on a dark
// strip over the picture's bottom (the text kept a little off the strip's ends).
#pragma once

#include "uikit/CollectionView.h"

class ImageView;
class Label;

class HomeCell : public CollectionViewCell {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("HomeCell");
    static constexpr int TitleHeight = 30;
    static constexpr int TitleIndent = 10;

    explicit HomeCell(QWidget* parent = nullptr);

    ImageView* hotImageView() const { return m_hotImageView; }
    Label* titleLabel() const { return m_titleLabel; }
    View* titleStrip() const { return m_titleStrip; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutViews();

    ImageView* m_hotImageView = nullptr;
    View* m_titleStrip = nullptr;
    Label* m_titleLabel = nullptr;
};
