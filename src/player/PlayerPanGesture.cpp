/*
 * A pan calls begin, then tryLock on each move until it returns a mode, then volumeAt or
 * seekValueAt for that mode. All of these share the reference point and the value that were stored
 * at locking.
 */
#include "player/PlayerPanGesture.h"

#include <cmath>

void PlayerPanGesture::begin(const QPointF& p)
{
    m_mode = Undecided;
    m_first = p;
}

PlayerPanGesture::Mode PlayerPanGesture::tryLock(const QPointF& p, double volume, double sliderValue,
                                                 double sliderMaximum)
{
    if (m_mode != Undecided)
        return m_mode;
    const double dx = std::abs(p.x() - m_first.x());
    const double dy = std::abs(p.y() - m_first.y());
    // Moving 25 points across and 5 down locks Seek; 25 and 25, or 10 and 10, stays Undecided and
    // tries again on the next move.
    if (dx > LockDistance && dy < LockDistance) {
        m_mode = Seek;
        m_first = p;
        m_initial = sliderValue;
        m_proportion = sliderMaximum;
    } else if (dx < LockDistance && dy > LockDistance) {
        m_mode = Volume;
        m_first = p;
        m_initial = volume;
        m_proportion = VolumeTravel;
    }
    return m_mode;
}

double PlayerPanGesture::clampAt(const QPointF& p, double v, double maximum)
{
    if (v < 0) {
        v = 0;
        m_initial = 0;
        m_first = p;
    } else if (v > maximum) {
        v = maximum;
        m_initial = maximum;
        m_first = p;
    }
    return v;
}

double PlayerPanGesture::volumeAt(const QPointF& p)
{
    // Upward movement counts as positive: going from y 300 to 250 with a start of 0.4 gives 50 /
    // 100 + 0.4 = 0.9.
    const double v = (m_first.y() - p.y()) / VolumeTravel + m_initial;
    return clampAt(p, v, 1.0);
}

double PlayerPanGesture::seekValueAt(const QPointF& p, double duration)
{
    // The negated test also catches a NaN duration; the value then stays at the locked one.
    if (!(duration > 0))
        return m_initial;
    // With a slider maximum of 100 and a 3600-second programme, moving 36 points to the right adds
    // 1.
    const double v = m_initial + (p.x() - m_first.x()) * m_proportion / duration;
    return clampAt(p, v, m_proportion);
}
