// The grey letter header above each section of the channel grids.
#pragma once

#include "uikit/CollectionView.h"

class Label;

class LiveSectionHeader : public CollectionReusableView {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("LiveSectionHeader");

    explicit LiveSectionHeader(QWidget* parent = nullptr);

    // A header for a section of a channel grid, titled with the section's letter.
    static LiveSectionHeader* dequeue(CollectionView* view, const QString& kind, const IndexPath& indexPath);

    void setTitle(const QString& title);
    QString title() const;
    Label* titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    View* m_background = nullptr;
    Label* m_titleLabel = nullptr;
};
