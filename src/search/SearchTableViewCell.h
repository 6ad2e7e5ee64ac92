// A row of the search results: the programme's title on the left, its channel
// from the middle, and its date and start time at the right end, over a thin
// rule along the bottom edge.
#pragma once

#include "model/ProgramObject.h"
#include "uikit/TableView.h"

#include <optional>

class SearchTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("ResultCell");

    explicit SearchTableViewCell(QWidget* parent = nullptr);

    Label* dateLable() const { return m_dateLable; }
    View* bottomRule() const { return m_rule; }

    // Shows the programme (title, channel, date text) and lays the row out.
    void setProgramme(const ProgramObject& programme);

    // "yyyy-MM-dd HH:mm " from day "yyyyMMdd" and begin "HHmmss"; a begin of
    // fewer than five characters stands as it is. None when day has fewer than
    // eight characters.
    static std::optional<QString> dateText(const QString& day, const QString& begin);

protected:
    void layoutSubviews() override;

private:
    Label* m_dateLable = nullptr;
    View* m_rule = nullptr;
};
