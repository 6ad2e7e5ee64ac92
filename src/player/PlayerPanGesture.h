// The arithmetic of the player overlay's pan: which way a pan locks, and the
// volume or slider value a finger position stands for. Points are in the
// gesture surface's coordinates.
#pragma once

#include <QPointF>

class PlayerPanGesture {
public:
    enum Mode { Undecided = 0, Volume = 1, Seek = 2 };
    // More than this one way and less than it the other decides the mode.
    static constexpr double LockDistance = 20;
    // Points of upward movement for the whole volume range.
    static constexpr double VolumeTravel = 100;

    Mode mode() const { return m_mode; }
    QPointF firstPoint() const { return m_first; }
    double initialValue() const { return m_initial; }

    // The pan begins at p: undecided, p is the reference point.
    void begin(const QPointF& p);
    // While undecided: locks when the movement from the reference point is
    // clearly one way; the reference point then moves to p, and the value at
    // it is volume (0..1) or sliderValue (0..sliderMaximum).
    Mode tryLock(const QPointF& p, double volume, double sliderValue, double sliderMaximum);
    // Volume mode: the volume at p, 0..1. At a limit the reference point and
    // value move with the finger, so turning back takes effect at once.
    double volumeAt(const QPointF& p);
    // Seek mode: the slider value at p for a programme of duration seconds,
    // 0..sliderMaximum (one point is one second for a slider of 100 over the
    // whole duration); at a limit as for the volume.
    double seekValueAt(const QPointF& p, double duration);

private:
    double clampAt(const QPointF& p, double v, double maximum);

    Mode m_mode = Undecided;
    QPointF m_first;
    double m_initial = 0;
    double m_proportion = 0;
};
