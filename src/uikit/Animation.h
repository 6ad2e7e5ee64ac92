// View animations on the UI clock, in the manner of the platform's animation
// blocks: collect the end values (frame, alpha, any property or a step
// function), then start; start values are read at start. A global duration
// scale speeds animations up or, at 0, makes them instant (tests): the end
// values are set and the completion runs before start() returns.
//
//   Animation::Group(0.25).frame(panel, endRect).alpha(bar, 0).start([] { ... });
//
// A new animation of the same view and attribute takes it over from an older
// one, which goes on animating its other attributes.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace Animation {

// Multiplies every duration. 0 makes animations instant. Default 1.
void setDurationScale(double scale);
double durationScale();

class Group {
public:
    explicit Group(double seconds, QEasingCurve curve = QEasingCurve::InOutQuad);
    Group(Group&&) noexcept;
    Group& operator=(Group&&) noexcept;
    ~Group();

    Group& frame(QWidget* view, const QRect& end);
    Group& alpha(QWidget* view, double end);
    // A double property of any object (read with property(), written with setProperty()).
    Group& property(QObject* target, const char* name, double end);
    // A free step: called with the eased progress 0..1 on every tick; key
    // (object, name) lets a later animation take it over.
    Group& step(QObject* owner, const char* key, std::function<void(double)> fn);
    // Delay before the animation starts, in seconds (also scaled).
    Group& delay(double seconds);

    // Starts; completion(finished) runs at the end (finished is false when the
    // animation was stopped before its end).
    void start(std::function<void(bool finished)> completion = {});

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Shorthands.
void animateFrame(QWidget* view, const QRect& end, double seconds, std::function<void()> done = {});
void animateAlpha(QWidget* view, double end, double seconds, std::function<void()> done = {});

// Stops every running animation of the object (its end values are not set).
void stopAll(QObject* target);
// Finishes every running animation at once: end values set, completions run.
void finishAll();
// The same for the animations that move target.
void finish(QObject* target);
int runningCount();

} // namespace Animation
