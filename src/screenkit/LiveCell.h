// The channel tile of the live screen's grids and of the account tab's
// favourites grid: the channel's logo, and in edit mode a delete badge on the
// tile's top-left corner that reports the tile's channel.
#pragma once

#include "model/ItemObject.h"
#include "uikit/CollectionView.h"

#include <functional>

class Button;
class ImageView;

class LiveCell : public CollectionViewCell {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("LiveCell");
    static constexpr double EditScale = 0.9;
    static constexpr double EditAnimationDuration = 0.25;

    explicit LiveCell(QWidget* parent = nullptr);

    // Loads the logo from url; "channel_placeholder" stays until (and unless) it arrives.
    void setImageURLBy(const QString& url);
    // Edit mode: the badge fades in (made on the first call) and the logo
    // shrinks about its centre; off, the badge goes at once and the logo grows back.
    void setIsEdit(bool isEdit);
    bool isEdit() const { return m_isEdit; }
    void setItemObj(const ItemObjectPtr& item) { m_itemObj = item; }
    ItemObjectPtr itemObj() const { return m_itemObj; }
    void setDelCellBlock(std::function<void(const ItemObjectPtr&)> block) { m_delCellBlock = std::move(block); }
    // The badge's action: reports itemObj when both it and the block are set.
    void delSelf();

    ImageView* channelImageView() const { return m_channelImageView; }
    Button* delBtn() const { return m_delBtn; }

    // The logo's frame in edit mode (scale EditScale) or out of it (1.0).
    static QRect logoFrame(const QSize& cell, bool isEdit);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    ImageView* m_channelImageView = nullptr;
    Button* m_delBtn = nullptr;
    ItemObjectPtr m_itemObj;
    std::function<void(const ItemObjectPtr&)> m_delCellBlock;
    bool m_isEdit = false;
};
