/*
 * Supplies a reusable section header for collection grids: a grey background that fills the view,
 * with a bold title inset 10 pixels from the left. dequeue fetches a recycled header and, when the
 * grid is a CustomCollectionView, titles it from that grid's sectionsArr.
 */
#include "screenkit/LiveSectionHeader.h"

#include "Common/CustomCollectionView.h"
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
    // Lays the children out once at construction; resizeEvent ignores its event, so null works.
    resizeEvent(nullptr);
}

LiveSectionHeader* LiveSectionHeader::dequeue(CollectionView* view, const QString& kind, const IndexPath& indexPath)
{
    auto* header =
        qobject_cast<LiveSectionHeader*>(view->dequeueReusableSupplementaryView(kind, ReuseIdentifier, indexPath));
    auto* grid = qobject_cast<CustomCollectionView*>(view);
    // A section past the end of sectionsArr gets an empty title, because value() falls back to a
    // default QString.
    if (header && grid)
        header->setTitle(grid->sectionsArr.value(indexPath.section));
    return header;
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
