/*
 * A reusable collection section header that shows a bold 16-point title on a light grey background
 * filling the header, with the text set and read through setTitle and title.
 */
#include "live/LiveSectionHeader.h"

#include "uikit/Font.h"
#include "uikit/Label.h"

LiveSectionHeader::LiveSectionHeader(QWidget* parent)
    : CollectionReusableView(parent)
{
    m_background = new View(this);
    m_background->setBackgroundColor(QColor(228, 228, 228));
    m_titleLabel = new Label(m_background);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(Font::boldSystem(16));
    // Lays out the children once at construction, with no event, so they have frames before the
    // first real resize.
    resizeEvent(nullptr);
}

void LiveSectionHeader::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

QString LiveSectionHeader::title() const
{
    return m_titleLabel->text();
}

void LiveSectionHeader::resizeEvent(QResizeEvent*)
{
    m_background->setGeometry(rect());
    m_titleLabel->setGeometry(10, 0, width() - 10, height());
}
