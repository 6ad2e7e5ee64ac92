// A programme in the look-back panel's grid: "HH:mm   title", black when it can
// be played, grey when not, the brand colour while it plays.
#pragma once

#include "model/ProgramObject.h"
#include "uikit/CollectionView.h"
#include "uikit/Label.h"

class LookBackCell : public CollectionViewCell {
    Q_OBJECT
public:
    explicit LookBackCell(QWidget* parent = nullptr);

    void setItemDataBy(const ProgramObjectPtr& program);
    // Marks the programme as playing; only a playable programme takes the mark.
    void setIsSelected(bool selected);

    Label* titleLabel() const { return m_titleLabel; }
    ProgramObjectPtr nowProgramObj() const { return m_nowProgramObj; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Label* m_titleLabel = nullptr;
    ProgramObjectPtr m_nowProgramObj;
};
