/*
 * A collection cell showing an image across its whole area with a dark title strip along its
 * bottom edge. The constructor builds the three views, and layoutViews places them again on every
 * resize so they follow the cell's size.
 */
#include "home/HomeCell.h"

#include "uikit/Font.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"

HomeCell::HomeCell(QWidget* parent)
    : CollectionViewCell(parent)
{
    m_hotImageView = new ImageView(this);
    m_hotImageView->setObjectName(QStringLiteral("hotImageView"));
    m_hotImageView->setBackgroundColor(Qt::transparent);
    m_titleStrip = new View(this);
    m_titleStrip->setObjectName(QStringLiteral("titleStrip"));
    // Black at 80% opacity: 255 * 0.8 rounds to 204.
    m_titleStrip->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.8)));
    m_titleLabel = new Label(m_titleStrip);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setFont(Font::system(16));
    m_titleLabel->setTextAlignment(Qt::AlignLeft);
    // Laid out once at the construction size; resizeEvent keeps the layout current.
    layoutViews();
}

void HomeCell::layoutViews()
{
    m_hotImageView->setGeometry(0, 0, width(), height());
    // The strip is TitleHeight tall and sits at the cell's bottom, over the image.
    m_titleStrip->setGeometry(0, height() - TitleHeight, width(), TitleHeight);
    // In the strip's coordinates, inset by TitleIndent on both sides; for example, width 300 and
    // indent 10 give a 280-wide label.
    m_titleLabel->setGeometry(TitleIndent, 0, width() - 2 * TitleIndent, TitleHeight);
}

void HomeCell::resizeEvent(QResizeEvent* e)
{
    CollectionViewCell::resizeEvent(e);
    layoutViews();
}
