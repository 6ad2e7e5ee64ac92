// The channel panel of the player overlay: the names of the live screen's
// channels, one per row; the playing one reads "正在播放：<name>", marked as
// the overlay's panels mark their choice (PanelSelection.h). A tap on another row marks it and reports the row.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/TableView.h"

#include <QStringList>

class PlayerChannelViewDelegate : public DelegateBase {
public:
    virtual void channelClickedAt(int /*row*/) {}
};

class PlayerChannelView : public TableView, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 44;
    static constexpr int LabelTag = 100;

    explicit PlayerChannelView(const QRect& frame, QWidget* parent = nullptr);

    void setChannelViewDelegate(PlayerChannelViewDelegate* delegate) { m_channelViewDelegate = delegate; }
    PlayerChannelViewDelegate* channelViewDelegate() const { return m_channelViewDelegate.get(); }

    // Replaces the names; an empty list keeps the ones shown.
    void loadData(const QStringList& names);
    // Marks the playing row and scrolls it to the middle. An index that is not
    // a row clears the mark: the playing channel is not listed.
    void setCurrentChannelBy(int index);

    QStringList dataArray() const { return m_dataArray; }
    // The marked row; -1 when none.
    int currentSelectedChannel() const { return m_currentSelectedChannel; }
    // The text a row shows ("正在播放：<name>" for the marked one).
    QString rowText(int row) const;

    // TableViewDataSource
    int numberOfRowsInSection(TableView*, int) override { return int(m_dataArray.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    // TableViewDelegate
    void didSelectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(TableView* view, const IndexPath& indexPath) override;

private:
    void configureRow(int row);
    void paintRow(TableViewCell* cell, int row) const;

    DelegatePtr<PlayerChannelViewDelegate> m_channelViewDelegate;
    QStringList m_dataArray;
    int m_currentSelectedChannel = 0;
};
