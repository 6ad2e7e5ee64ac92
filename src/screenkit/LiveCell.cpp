/*
 * A grid tile that shows a channel's logo; in edit mode the logo shrinks about its centre and a
 * delete badge fades in. The badge is made on the first setIsEdit call and reports the tile's item
 * through the delete block. resizeEvent recomputes the logo's frame for the current mode, so the
 * frame follows both size and mode.
 */
#include "screenkit/LiveCell.h"

#include "uikit/Animation.h"
#include "uikit/Control.h"
#include "uikit/ImageView.h"
#include "uikit/UIImage.h"
#include "uikit/ViewHelpers.h"

#include <QPointer>

LiveCell::LiveCell(QWidget* parent)
    : CollectionViewCell(parent)
{
    m_channelImageView = new ImageView(this);
    m_channelImageView->setObjectName(QStringLiteral("channelImageView"));
    m_channelImageView->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    // The size may still be empty here; resizeEvent sets the real frame.
    m_channelImageView->setGeometry(logoFrame(size(), false));
}

QRect LiveCell::logoFrame(const QSize& cell, bool isEdit)
{
    // A 100x80 cell in edit mode gives s = 0.9 and the rect (5, 4, 90, 72); out of edit mode, the
    // logo fills the cell.
    const double s = isEdit ? EditScale : 1.0;
    const double w = cell.width();
    const double h = cell.height();
    return QRectF((w - s * w) / 2, (h - s * h) / 2, s * w, s * h).toRect();
}

void LiveCell::setImageURLBy(const QString& url)
{
    m_channelImageView->setImageWithURL(url, UIImage::imageNamed(QStringLiteral("channel_placeholder")));
}

void LiveCell::setIsEdit(bool isEdit)
{
    // Made once and kept; it stays transparent until edit mode fades it in.
    if (!m_delBtn) {
        m_delBtn = new Button(this);
        m_delBtn->setObjectName(QStringLiteral("delBtn"));
        const QPixmap badge = UIImage::imageNamed(QStringLiteral("delete_btn"));
        m_delBtn->setImage(badge);
        // On the tile's corner, inside the tile so that none of it is cut off.
        m_delBtn->setGeometry(0, 0, badge.width(), badge.height());
        UI::setAlpha(m_delBtn, 0);
        m_delBtn->show();
        connect(m_delBtn, &Control::touchUpInside, this, [this] { delSelf(); });
    }
    m_isEdit = isEdit;
    // Kept above the logo, so the logo never hides the badge.
    m_delBtn->raise();
    // Turning edit mode off hides the badge at once; only the logo's frame is animated back.
    if (!isEdit)
        UI::setAlpha(m_delBtn, 0);
    Animation::Group group(EditAnimationDuration);
    if (isEdit)
        group.alpha(m_delBtn, 1);
    group.frame(m_channelImageView, logoFrame(size(), isEdit));
    group.start();
}

void LiveCell::delSelf()
{
    if (m_delCellBlock && m_itemObj) {
        // Called through a copy, so the block can replace or clear m_delCellBlock without
        // destroying the function that is running.
        auto block = m_delCellBlock;
        block(m_itemObj);
    }
}

void LiveCell::resizeEvent(QResizeEvent* e)
{
    CollectionViewCell::resizeEvent(e);
    // Ends a running frame animation first, so it cannot later overwrite the frame set for the new
    // size.
    Animation::finish(m_channelImageView);
    m_channelImageView->setGeometry(logoFrame(size(), m_isEdit));
}
