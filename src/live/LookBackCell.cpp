/*
 * Fills a look-back grid cell's one label with a programme's start time and title, coloured by
 * whether GuideDays reports it playable, and turns it ThemeColor while selected. setItemDataBy
 * must run before setIsSelected, because the selection check reads the programme stored there.
 */
#include "live/LookBackCell.h"

#include "player/GuideDays.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"

LookBackCell::LookBackCell(QWidget* parent)
    : CollectionViewCell(parent)
{
    m_titleLabel = new Label(this);
    m_titleLabel->setFont(Font::boldSystem(15));
    m_titleLabel->setTextColor(Qt::black);
}

void LookBackCell::resizeEvent(QResizeEvent* event)
{
    CollectionViewCell::resizeEvent(event);
    m_titleLabel->setGeometry(rect());
}

void LookBackCell::setItemDataBy(const ProgramObjectPtr& program)
{
    m_nowProgramObj = program;
    if (!program) {
        m_titleLabel->setText(QString());
        return;
    }
    m_titleLabel->setText(GuideDays::beginTime(program->begin) + QStringLiteral("   ") + program->text);
    m_titleLabel->setTextColor(GuideDays::isPlayable(program.get()) ? QColor(Qt::black) : QColor(128, 128, 128));
}

void LookBackCell::setIsSelected(bool selected)
{
    // A programme GuideDays reports unplayable keeps its grey text and never takes the selected
    // state or the brand colour.
    if (!GuideDays::isPlayable(m_nowProgramObj.get()))
        return;
    setSelected(selected);
    m_titleLabel->setTextColor(selected ? ThemeColor : QColor(Qt::black));
}
