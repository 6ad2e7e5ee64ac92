/*
 * Runs UI-clock animations built by Group. Each Group collects Tracks, and start() moves them into
 * a heap-allocated Runner; a Track is a target, an attribute key, an apply function fed eased
 * progress and an optional capture of the start value. Every Runner registers itself in a shared
 * registry. begin() uses that registry to cut matching target/key tracks out of older live
 * Runners, then captures start values. A UITimer then calls tick() about every 16 ms until
 * progress reaches 1, when finish() stops the timer, schedules deletion and runs the completion
 * once. stopAll, finishAll, finish and runningCount all work through the same registry.
 */
#include "uikit/Animation.h"

#include "platform/Clock.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QWidget>
#include <algorithm>

namespace Animation {

namespace {

// Multiplies both durations and delays in Group::start; setDurationScale keeps it at 0 or above,
// so a negative scale acts as 0 and makes animations instant.
double g_scale = 1.0;

// A track is switched off by setting target to null: applyAt and the capture loops skip it, and
// take-over only matches tracks whose target is still set.
struct Track {
    QPointer<QObject> target;
    QByteArray key;                       // attribute taken over by later animations
    std::function<void(double)> apply;    // eased progress -> value
    std::function<void()> capture;        // reads the start value at start
};

class Runner;
// Registry of every Runner that exists, including ones already marked done that are still waiting
// for deleteLater; the function-local static is built on first use.
std::vector<Runner*>& runners()
{
    static std::vector<Runner*> r;
    return r;
}

// One started animation; it owns the moved-in tracks and deletes itself through deleteLater once
// finished.
class Runner : public QObject {
public:
    std::vector<Track> tracks;
    QEasingCurve curve;
    qint64 durationMs = 0;
    qint64 startMs = 0;
    std::function<void(bool)> completion;
    UITimer timer;
    // Set once by finish(); a done Runner stays in runners() until deleted, so every registry walk
    // checks it.
    bool done = false;

    // Registration in the constructor and removal in the destructor keep runners() in step with
    // the live Runner objects.
    Runner() { runners().push_back(this); }
    ~Runner() override { runners().erase(std::remove(runners().begin(), runners().end(), this), runners().end()); }

    void begin()
    {
        // Later animations take over the same attributes.
        for (Runner* r : runners()) {
            // Only live Runners lose tracks; for each of this Runner's tracks, any older track
            // with the same target and key is nulled, so the newest animation drives that
            // attribute alone.
            if (r == this || r->done)
                continue;
            for (auto& mine : tracks) {
                for (auto& theirs : r->tracks) {
                    if (theirs.target && theirs.target == mine.target && theirs.key == mine.key)
                        theirs.target = nullptr;
                }
            }
        }
        // Capture runs after take-over, so the start value is whatever the older animation last
        // set on screen.
        for (auto& t : tracks)
            if (t.target && t.capture)
                t.capture();
        startMs = UIClock::nowMs();
        // The timer action captures this; the timer is a member, so it is stopped and destroyed
        // together with the Runner.
        timer.action = [this] { tick(); };
        schedule();
    }

    // The next frame in 16 ms, or at the end when that comes sooner.
    void schedule()
    {
        // Clamped to 1..16 ms and divided by 1000 to give seconds. For example, durationMs 250
        // with 245 elapsed gives 5 ms, so the last frame lands on the end time rather than 11 ms
        // late.
        const qint64 remaining = durationMs - (UIClock::nowMs() - startMs);
        timer.start(std::clamp<qint64>(remaining, 1, 16) / 1000.0, false);
    }

    void tick()
    {
        const qint64 elapsed = UIClock::nowMs() - startMs;
        // A zero or negative duration jumps straight to progress 1; otherwise elapsed/duration is
        // capped at 1, e.g. 125 of 250 ms gives 0.5.
        const double p = durationMs <= 0 ? 1.0 : std::min(1.0, double(elapsed) / double(durationMs));
        applyAt(p);
        // The done check is needed because an apply callback may itself finish this Runner (for
        // example through finishAll); rescheduling then would restart a stopped timer.
        if (p >= 1.0)
            finish(true);
        else if (!done)
            schedule();
    }

    void applyAt(double p)
    {
        // At progress 1 the raw 1.0 is passed instead of the curve value, so end values are set
        // exactly whatever the easing curve returns there.
        const double e = curve.valueForProgress(p);
        for (auto& t : tracks)
            if (t.target && t.apply)
                t.apply(p >= 1.0 ? 1.0 : e);
    }

    void finish(bool finished)
    {
        // Makes finish idempotent: finishAll, finish(target) and tick can all reach the same
        // Runner.
        if (done)
            return;
        done = true;
        timer.stop();
        // The completion is moved out before it is called, so it runs once, and the completion may
        // start new animations that register more Runners.
        auto c = std::move(completion);
        deleteLater();
        if (c)
            c(finished);
    }
};

} // namespace

void setDurationScale(double scale)
{
    g_scale = std::max(0.0, scale);
}

double durationScale()
{
    return g_scale;
}

struct Group::Data {
    double seconds = 0;
    double delaySeconds = 0;
    QEasingCurve curve;
    std::vector<Track> tracks;
};

Group::Group(double seconds, QEasingCurve curve)
    : d(std::make_unique<Data>())
{
    d->seconds = seconds;
    d->curve = curve;
}

Group::Group(Group&&) noexcept = default;
Group& Group::operator=(Group&&) noexcept = default;
Group::~Group() = default;

Group& Group::frame(QWidget* view, const QRect& end)
{
    // The start rectangle is shared by the capture and apply lambdas: capture fills it when the
    // animation begins and apply reads it on every tick.
    auto start = std::make_shared<QRect>();
    QPointer<QWidget> v(view);
    d->tracks.push_back(Track{view, "frame",
        [v, start, end](double p) {
            if (!v)
                return;
            // Left, top, right and bottom edges are interpolated and the size is derived from
            // them. Example: start (0,0,100,100) to end (100,0,100,100) at p 0.5 gives x 50 and
            // right edge lerp(100,200) = 150, so width 100.
            auto lerp = [p](double a, double b) { return a + (b - a) * p; };
            const double x = lerp(start->x(), end.x());
            const double y = lerp(start->y(), end.y());
            const double r = lerp(start->x() + start->width(), end.x() + end.width());
            const double b = lerp(start->y() + start->height(), end.y() + end.height());
            v->setGeometry(UI::fromFrame(x, y, r - x, b - y));
        },
        [v, start] {
            if (v)
                *start = v->geometry();
        }});
    return *this;
}

Group& Group::alpha(QWidget* view, double end)
{
    // Holds 1.0 until capture runs at begin and replaces it with the view's current alpha.
    auto start = std::make_shared<double>(1.0);
    QPointer<QWidget> v(view);
    d->tracks.push_back(Track{view, "alpha",
        [v, start, end](double p) {
            if (v)
                UI::setAlpha(v, *start + (end - *start) * p);
        },
        [v, start] {
            if (v)
                *start = UI::alpha(v);
        }});
    return *this;
}

Group& Group::property(QObject* target, const char* name, double end)
{
    auto start = std::make_shared<double>(0.0);
    QPointer<QObject> t(target);
    // The name is copied into a QByteArray, so the caller's char pointer only has to live for this
    // call; the copy is also the take-over key.
    QByteArray n(name);
    d->tracks.push_back(Track{target, n,
        [t, n, start, end](double p) {
            if (t)
                t->setProperty(n.constData(), *start + (end - *start) * p);
        },
        [t, n, start] {
            if (t)
                *start = t->property(n.constData()).toDouble();
        }});
    return *this;
}

Group& Group::step(QObject* owner, const char* key, std::function<void(double)> fn)
{
    // A step has no capture, so it gets the eased progress only, and the key lets a later
    // animation with the same owner take it over.
    d->tracks.push_back(Track{owner, QByteArray(key), std::move(fn), {}});
    return *this;
}

Group& Group::delay(double seconds)
{
    d->delaySeconds = seconds;
    return *this;
}

void Group::start(std::function<void(bool)> completion)
{
    // Scaled seconds are rounded to milliseconds: 0.25 s at scale 1 gives 250.5, truncated to 250;
    // at scale 0 it gives 0.
    const qint64 durationMs = qint64(d->seconds * g_scale * 1000.0 + 0.5);
    const double delay = d->delaySeconds * g_scale;
    auto* r = new Runner;
    // The tracks are moved out of the Group, so starting the same Group again runs with no tracks.
    r->tracks = std::move(d->tracks);
    r->curve = d->curve;
    r->durationMs = durationMs;
    r->completion = std::move(completion);
    // With no duration and no delay, the same take-over and capture as begin() run, end values are
    // applied and the completion runs before start() returns.
    if (durationMs <= 0 && delay <= 0) {
        // Instant: take over, set the end values, complete now.
        for (Runner* other : runners()) {
            if (other == r || other->done)
                continue;
            for (auto& mine : r->tracks)
                for (auto& theirs : other->tracks)
                    if (theirs.target && theirs.target == mine.target && theirs.key == mine.key)
                        theirs.target = nullptr;
        }
        for (auto& t : r->tracks)
            if (t.target && t.capture)
                t.capture();
        r->applyAt(1.0);
        r->finish(true);
        return;
    }
    if (delay > 0) {
        // The Runner is the timer's context object; after the scaled delay, begin() captures start
        // values, so they reflect the state at that moment.
        UITimer::singleShot(delay, r, [r] { r->begin(); });
    } else {
        r->begin();
    }
}

void animateFrame(QWidget* view, const QRect& end, double seconds, std::function<void()> done)
{
    // The completion's finished flag is dropped and done runs with no arguments.
    Group(seconds).frame(view, end).start([done = std::move(done)](bool) {
        if (done)
            done();
    });
}

void animateAlpha(QWidget* view, double end, double seconds, std::function<void()> done)
{
    Group(seconds).alpha(view, end).start([done = std::move(done)](bool) {
        if (done)
            done();
    });
}

void stopAll(QObject* target)
{
    // Nulling targets turns off those tracks without setting end values; the Runner still ticks
    // its other tracks and completes when its time runs out.
    for (Runner* r : runners())
        for (auto& t : r->tracks)
            if (t.target == target)
                t.target = nullptr;
}

void finishAll()
{
    // Completions may start new animations; finish those too.
    for (int guard = 0; guard < 100; ++guard) {
        // A snapshot of the live Runners, since completions called below may add Runners to
        // runners() while it is being walked.
        std::vector<Runner*> live;
        for (Runner* r : runners())
            if (!r->done)
                live.push_back(r);
        if (live.empty())
            return;
        for (Runner* r : live) {
            // Checked again because the completion of an earlier Runner in the snapshot may
            // already have finished this one.
            if (r->done)
                continue;
            r->applyAt(1.0);
            r->finish(true);
        }
    }
}

void finish(QObject* target)
{
    // Every Runner holding any track on target is finished whole, including its tracks for other
    // objects.
    std::vector<Runner*> hits;
    for (Runner* r : runners()) {
        if (r->done)
            continue;
        for (auto& t : r->tracks)
            if (t.target == target) {
                hits.push_back(r);
                break;
            }
    }
    for (Runner* r : hits) {
        if (r->done)
            continue;
        r->applyAt(1.0);
        r->finish(true);
    }
}

// Done Runners still waiting for deletion are not counted.
int runningCount()
{
    int n = 0;
    for (Runner* r : runners())
        if (!r->done)
            ++n;
    return n;
}

} // namespace Animation
