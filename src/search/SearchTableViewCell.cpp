/*
 * Fills and lays out one search-result row. setProgramme puts the programme's title, channel and
 * formatted date into the three labels, then relays the row. layoutSubviews places the title,
 * channel, date label and bottom rule across the content view each time it runs. dateText is a
 * static formatter that needs no cell.
 */
#include "search/SearchTableViewCell.h"

#include "uikit/Font.h"

SearchTableViewCell::SearchTableViewCell(QWidget* parent)
    : TableViewCell(Style::Subtitle, ReuseIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    textLabel()->setFont(Font::boldSystem(16));
    detailTextLabel()->setFont(Font::system(14));
    detailTextLabel()->setTextColor(Qt::gray);

    m_dateLable = new Label(contentView());
    m_dateLable->setFont(Font::system(12));
    m_dateLable->setTextColor(Qt::gray);

    m_rule = new View(contentView());
    m_rule->setBackgroundColor(QColor(204, 204, 204));
    // Laying out here gives the date label and the rule a frame before any programme is set.
    layoutSubviews();
}

std::optional<QString> SearchTableViewCell::dateText(const QString& day, const QString& begin)
{
    if (day.size() < 8)
        return std::nullopt;
    // Inserting at 6 before 4 keeps index 6 pointing into the digits: "12345678" becomes
    // "123456-78", then "1234-56-78".
    QString date = day;
    date.insert(6, QLatin1Char('-'));
    date.insert(4, QLatin1Char('-'));
    // Only the first four characters of begin are used: "123456" gives "12:34 " with a trailing
    // space.
    const QString time = begin.size() >= 5 ? begin.left(2) + QLatin1Char(':') + begin.mid(2, 2) + QLatin1Char(' ') : begin;
    return date + QLatin1Char(' ') + time;
}

void SearchTableViewCell::setProgramme(const ProgramObject& programme)
{
    textLabel()->setText(programme.text);
    detailTextLabel()->setText(programme.video_name);
    // A reused row never keeps the date of the programme it showed before.
    m_dateLable->setText(dateText(programme.day, programme.begin).value_or(QString()));
    layoutSubviews();
}

void SearchTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    QWidget* content = contentView();
    const int cw = content->width();
    const int ch = content->height();

    const QSize text = textLabel()->sizeThatFits();
    // The title is held to the left half: at content width 600, a 400-wide title gets 290, so it
    // ends at x 300, where the channel starts.
    const int textWidth = text.width() > cw / 2 ? cw / 2 - 10 : text.width();
    textLabel()->setGeometry(10, (ch - text.height()) / 2, textWidth, text.height());

    const QSize detail = detailTextLabel()->sizeThatFits();
    detailTextLabel()->setGeometry(cw / 2, (ch - detail.height()) / 2, detail.width(), detail.height());

    const int dateWidth = m_dateLable->sizeThatFits().width();
    m_dateLable->setGeometry(cw - dateWidth - 10, (ch - 20) / 2, dateWidth, 20);

    m_rule->setGeometry(0, ch - 1, cw, 1);
}
