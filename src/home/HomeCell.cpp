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
    m_titleLabel = new Label(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setFont(Font::system(16));
    m_titleLabel->setTextAlignment(Qt::AlignLeft);
    m_titleLabel->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.8)));
    layoutViews();
}

void HomeCell::layoutViews()
{
    m_hotImageView->setGeometry(0, 0, width(), height());
    m_titleLabel->setGeometry(0, height() - TitleHeight, width(), TitleHeight);
}

void HomeCell::resizeEvent(QResizeEvent* e)
{
    CollectionViewCell::resizeEvent(e);
    layoutViews();
}
