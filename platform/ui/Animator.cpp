/*
 * Records property changes as animations, advances them on each tick and runs their completions.
 * runBlock and runKeyframes open a recording, during which record() turns a view's change into an
 * Anim with time segments; addExplicit makes one without a recording. tick() calls the display
 * links, then takes values from valueAt and writes them to the view's presentation values, leaving
 * the model alone. Every animation belongs to a group, which carries the completion and may count
 * towards a transaction. Groups that finish in a tick complete at its end; others complete through
 * a post to the main loop.
 */
#include "platform/ui/Animator.h"

#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// Segment times come from this clock, so the time passed to tick() has to be on the same one.
double loopNow()
{
    return foundation::RunLoop::main().now();
}

AnimValue lerp(const AnimValue& a, const AnimValue& b, double f)
{
    AnimValue r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = a[i] + (b[i] - a[i]) * f;
    return r;
}

} // namespace

Animator& Animator::shared()
{
    // Never destroyed: views that outlive static destruction still ask it to drop their animations.
    static Animator* animator = new Animator;
    return *animator;
}

void Animator::reset()
{
    for (auto& a : m_anims)
        if (auto v = a.view.lock()) {
            // Each animation that blocks interaction added one to its view's count, so one is
            // taken back for each.
            v->presentation() = PresentationValues{};
            if (a.blocksInteraction) v->blockInteraction(-1);
        }
    m_anims.clear();
    m_groups.clear();
    m_transactions.clear();
    m_openTransactions.clear();
    m_recording.reset();
    // Clearing the flag lets a link be added again later; with it set, DisplayLink::add would skip
    // the registration.
    for (auto& l : m_links) l->m_added = false;
    m_links.clear();
    // Completions already posted compare this number and do nothing when it has moved on, so none
    // runs for state dropped here.
    ++m_generation;
}

bool Animator::isActive() const
{
    if (!m_anims.empty()) return true;
    const bool resting = foundation::RunLoop::main().isResting();
    return std::any_of(m_links.begin(), m_links.end(),
                       [resting](const Ref<DisplayLink>& l) { return l->runsNow(resting); });
}

std::size_t Animator::finiteAnimationCount() const
{
    // Animations that repeat forever have infinite cycles and are left out.
    return static_cast<std::size_t>(
        std::count_if(m_anims.begin(), m_anims.end(), [](const Anim& a) { return std::isfinite(a.cycles); }));
}

bool Animator::isAnimating(const View& view) const
{
    return std::any_of(m_anims.begin(), m_anims.end(), [&](const Anim& a) { return a.raw == &view; });
}

// Groups and transactions

int Animator::newGroup(Completion done)
{
    const int id = m_nextGroup++;
    Group g;
    g.done = std::move(done);
    if (!m_openTransactions.empty()) {
        // The group counts towards the innermost open transaction only. A zero id reads as no
        // transaction in runCompletion.
        g.transaction = m_openTransactions.back();
        ++m_transactions[g.transaction].pending;
    }
    m_groups.emplace(id, std::move(g));
    return id;
}

void Animator::groupDone(int group, bool viaTick, std::vector<int>& completedGroups)
{
    // Within a tick the group is only collected, so tick() can sort the completions first.
    // Elsewhere it is posted, so user code does not run inside the setter or removal call that
    // ended the animation.
    if (viaTick) {
        completedGroups.push_back(group);
        return;
    }
    const auto gen = m_generation;
    foundation::RunLoop::main().post([this, group, gen] {
        if (gen == m_generation) runCompletion(group);
    });
}

void Animator::runCompletion(int group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end()) return;
    // The group is moved out and erased first, because the completion may start or remove
    // animations and so change m_groups.
    Group g = std::move(it->second);
    m_groups.erase(it);
    if (g.done) g.done(g.finished);
    if (g.transaction) {
        // Looked up only after the completion has run, as that may have closed the transaction or
        // reset the animator. Counting down here also places the transaction's completion after
        // the group's own.
        auto t = m_transactions.find(g.transaction);
        if (t != m_transactions.end() && --t->second.pending == 0 && !t->second.open)
            transactionDone(t->first);
    }
}

int Animator::openTransaction(std::function<void()> done)
{
    const int id = m_nextTransaction++;
    TransactionState t;
    t.done = std::move(done);
    m_transactions.emplace(id, std::move(t));
    m_openTransactions.push_back(id);
    return id;
}

void Animator::closeTransaction(int id)
{
    std::erase(m_openTransactions, id);
    auto it = m_transactions.find(id);
    if (it == m_transactions.end()) return;
    it->second.open = false;
    // With groups still pending, the last of them runs the transaction's completion from
    // runCompletion instead.
    if (it->second.pending == 0) {
        const auto gen = m_generation;
        foundation::RunLoop::main().post([this, id, gen] {
            if (gen == m_generation) transactionDone(id);
        });
    }
}

void Animator::transactionDone(int id)
{
    auto it = m_transactions.find(id);
    if (it == m_transactions.end()) return;
    auto done = std::move(it->second.done);
    m_transactions.erase(it);
    if (done) done();
}

// Recording

void Animator::runBlock(const AnimationOptions& options, const std::function<void()>& changes,
                        Completion done)
{
    // Set aside so a nested animate call records with its own options and the outer block then
    // carries on with its own.
    auto saved = std::move(m_recording);
    Recording rec;
    rec.options = options;
    rec.group = newGroup(std::move(done));
    // One start time is taken for the whole block, so its properties move in step however long the
    // changes take to run.
    rec.start = loopNow();
    m_recording = rec;
    if (changes) changes();
    const int group = rec.group;
    m_recording = std::move(saved);
    Group& g = m_groups[group];
    // While the group is open, finishAnim does not complete it even if its pending count falls to
    // zero partway through the block. Once it is closed, a block that recorded nothing has to be
    // completed here, since no animation will do it.
    g.open = false;
    std::vector<int> none;
    if (g.pending == 0) groupDone(group, false, none);
}

void Animator::runKeyframes(double duration, double delay, const std::function<void(Keyframes&)>& build,
                            Completion done)
{
    auto saved = std::move(m_recording);
    Recording rec;
    rec.options.duration = duration;
    rec.options.delay = delay;
    // Progress within a keyframe is linear; the shape of the motion comes from the keyframes'
    // times and values.
    rec.options.curve = Curve::Linear;
    rec.keyframes = true;
    rec.group = newGroup(std::move(done));
    rec.start = loopNow();
    m_recording = rec;
    Keyframes kf;
    kf.m_duration = duration;
    kf.m_delay = delay;
    if (build && duration > 0) build(kf);
    const int group = rec.group;
    m_recording = std::move(saved);
    Group& g = m_groups[group];
    g.open = false;
    std::vector<int> none;
    if (g.pending == 0) groupDone(group, false, none);
}

void Animator::beginKeyframe(double start, double duration)
{
    if (!m_recording || !m_recording->keyframes) return;
    // Turns offsets into loop time: a recording started at 10 with start 0.5 and duration 1 gives
    // the window 10.5 to 11.5.
    m_recording->kfStart = m_recording->start + start;
    m_recording->kfEnd = m_recording->kfStart + std::max(0.0, duration);
}

// Returns true when the animator has taken the change and will draw it over time, false when the
// new value should simply show. At most one block animation, marked by an empty key, exists for a
// view and property; explicit ones have a key and are not replaced here.
bool Animator::record(View& view, AnimProperty property, const AnimValue& from, const AnimValue& to)
{
    if (!m_recording) return false;
    const Recording& rec = *m_recording;
    std::weak_ptr<View> weak = view.weak_from_this();
    if (weak.expired()) return false; // only shared views animate
    if (!rec.keyframes && rec.options.duration <= 0) {
        // Zero duration applies at once: a running animation of the property is replaced.
        for (std::size_t i = 0; i < m_anims.size(); ++i)
            if (m_anims[i].raw == &view && m_anims[i].property == property && m_anims[i].key.empty()) {
                std::vector<int> none;
                finishAnim(i, false, none);
                break;
            }
        return false;
    }
    for (std::size_t i = 0; i < m_anims.size(); ++i) {
        Anim& a = m_anims[i];
        if (a.raw != &view || a.property != property || !a.key.empty()) continue;
        if (rec.keyframes && a.keyframed && a.group == rec.group) {
            // A later keyframe starts from the value the previous one reaches, not from `from`:
            // going from 1 to 0.5 and then to 0 gives the segments 1 to 0.5 and 0.5 to 0. Sorting
            // by start is what valueAt relies on to pick the current segment.
            a.segments.push_back({rec.kfStart, rec.kfEnd, a.segments.back().to, to});
            std::stable_sort(a.segments.begin(), a.segments.end(),
                             [](const Segment& x, const Segment& y) { return x.start < y.start; });
            m_groups[rec.group].endTime = std::max(m_groups[rec.group].endTime, rec.kfEnd);
            return true;
        }
        std::vector<int> none;
        // This clears the drawn value and invalidates `a`, so the loop stops here. The new
        // animation puts its own start value back below.
        finishAnim(i, false, none);
        break;
    }
    Anim a;
    a.view = weak;
    a.raw = &view;
    a.property = property;
    a.group = rec.group;
    a.keyframed = rec.keyframes;
    if (rec.keyframes) {
        a.segments.push_back({rec.kfStart, rec.kfEnd, from, to});
        a.curve = Curve::Linear;
    } else {
        // During the delay valueAt returns `from`, so the view keeps its old look although the
        // model already has the target.
        const double start = rec.start + std::max(0.0, rec.options.delay);
        a.segments.push_back({start, start + rec.options.duration, from, to});
        a.curve = rec.options.curve;
        a.spring = rec.options.spring;
        a.autoreverse = rec.options.autoreverse;
        if (rec.options.repeat) a.cycles = std::numeric_limits<double>::infinity();
    }
    // A keyframe recording leaves allowUserInteraction at its default of false, so it blocks
    // interaction.
    a.blocksInteraction = !rec.options.allowUserInteraction;
    if (a.blocksInteraction) view.blockInteraction(1);
    Group& g = m_groups[rec.group];
    ++g.pending;
    // A segment of 0.3 s spans 0.6 s with autoreverse, and infinity when repeating. The group's
    // end time is the latest of its animations and serves only to order completions.
    const double span =
        (a.segments.back().end - a.segments.front().start) * (a.autoreverse ? 2 : 1) * a.cycles;
    g.endTime = std::max(g.endTime, a.segments.front().start + span);
    // Drawn at once, because a display pass before the next tick would otherwise flash the target
    // value.
    applyPresentation(a, from);
    m_anims.push_back(std::move(a));
    return true;
}

void Animator::addExplicit(View& view, const std::string& key, PropertyAnimation animation)
{
    std::weak_ptr<View> weak = view.weak_from_this();
    if (weak.expired()) return;
    removeExplicit(view, key);
    Anim a;
    a.view = weak;
    a.raw = &view;
    a.property = animation.property;
    // An empty key marks block animations, so an unnamed explicit one needs a name to stay apart
    // from them.
    a.key = key.empty() ? std::string("animation") : key;
    const double start = loopNow();
    // The minimum length keeps the span above zero, which valueAt would otherwise treat as already
    // ended.
    a.segments.push_back({start, start + std::max(animation.duration, 1e-6), animation.from, animation.to});
    a.curve = animation.curve;
    a.autoreverse = animation.autoreverses;
    a.cycles = animation.repeatCount > 0 ? animation.repeatCount : 1;
    a.group = newGroup(std::move(animation.done));
    Group& g = m_groups[a.group];
    // The group holds just this animation, so it is closed from the start with one pending.
    g.open = false;
    g.pending = 1;
    g.endTime = start + animation.duration * (a.autoreverse ? 2 : 1) * a.cycles;
    applyPresentation(a, animation.from);
    m_anims.push_back(std::move(a));
}

void Animator::removeExplicit(View& view, const std::string& key)
{
    // An empty key would match the view's block animations, which are not to be removed through
    // this call.
    if (key.empty()) return;
    for (std::size_t i = 0; i < m_anims.size(); ++i)
        if (m_anims[i].raw == &view && m_anims[i].key == key) {
            std::vector<int> none;
            finishAnim(i, false, none);
            return;
        }
}

bool Animator::hasExplicit(const View& view, const std::string& key) const
{
    return std::any_of(m_anims.begin(), m_anims.end(),
                       [&](const Anim& a) { return a.raw == &view && a.key == key; });
}

void Animator::removeAll(View& view)
{
    std::vector<int> none;
    // Going backwards keeps the indices still to be visited valid as finishAnim erases entries.
    for (std::size_t i = m_anims.size(); i-- > 0;)
        if (m_anims[i].raw == &view) finishAnim(i, false, none);
}

// Running

AnimValue Animator::valueAt(const Anim& a, double now, bool& ended) const
{
    ended = false;
    const double t0 = a.segments.front().start;
    const double span = a.segments.back().end - t0;
    if (now < t0) return a.segments.front().from;
    const double cycle = span * (a.autoreverse ? 2 : 1);
    const double local = now - t0;
    // Infinite cycles never satisfy the second test, so a repeating animation runs until it is
    // removed.
    if (span <= 0 || local >= cycle * a.cycles) {
        ended = true;
        return a.autoreverse ? a.segments.front().from : a.segments.back().to;
    }
    // Folds time into one cycle and runs the second half backwards. With a span of 0.3 and
    // autoreverse, 0.4 s in lies past the span, so c becomes 0.6 - 0.4 = 0.2 and the value is two
    // thirds of the way.
    double c = std::fmod(local, cycle);
    if (a.autoreverse && c > span) c = cycle - c;
    const double t = t0 + c;
    // The last segment to have started wins, so a later keyframe takes over where two overlap, and
    // a gap between two holds the earlier one's end value.
    const Segment* seg = &a.segments.front();
    for (const Segment& s : a.segments)
        if (s.start <= t) seg = &s;
    if (t >= seg->end) return seg->to;
    if (t < seg->start) return seg->from;
    const double d = seg->end - seg->start;
    const double f = (t - seg->start) / d;
    const double eased = a.spring ? springValue(*a.spring, d, f) : curveValue(a.curve, f);
    return lerp(seg->from, seg->to, eased);
}

void Animator::applyPresentation(Anim& a, const AnimValue& v)
{
    View* view = a.raw;
    // Invalidated both before and after the change, so the area the view leaves and the one it
    // moves to are both covered.
    view->invalidatePresentedCoverage();
    PresentationValues& p = view->presentation();
    switch (a.property) {
    case AnimProperty::Alpha:
        // A spring can overshoot: 1.1 on the way from 0 to 1 is drawn as 1.
        p.alpha = std::clamp(v[0], 0.0, 1.0);
        break;
    case AnimProperty::Center:
        p.center = Point{v[0], v[1]};
        break;
    case AnimProperty::Bounds:
        p.bounds = Rect(v[0], v[1], v[2], v[3]);
        break;
    case AnimProperty::Transform:
        p.transform = AffineTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
        break;
    case AnimProperty::LayerOpacity:
        p.layerOpacity = std::clamp(v[0], 0.0, 1.0);
        break;
    case AnimProperty::LayerShadowOpacity:
        p.shadowOpacity = std::clamp(v[0], 0.0, 1.0);
        break;
    case AnimProperty::LayerBorderColor:
        p.borderColor = Color{v[0], v[1], v[2], v[3]};
        break;
    }
    view->invalidatePresentedCoverage();
}

void Animator::clearPresentation(Anim& a)
{
    View* view = a.raw;
    if (a.view.expired()) {
        view->presentation() = PresentationValues{}; // the view is being destroyed: nothing to repaint
        return;
    }
    view->invalidatePresentedCoverage();
    PresentationValues& p = view->presentation();
    // Only this property is reset, so other properties of the view go on animating.
    switch (a.property) {
    case AnimProperty::Alpha:
        p.alpha.reset();
        break;
    case AnimProperty::Center:
        p.center.reset();
        break;
    case AnimProperty::Bounds:
        p.bounds.reset();
        break;
    case AnimProperty::Transform:
        p.transform.reset();
        break;
    case AnimProperty::LayerOpacity:
        p.layerOpacity.reset();
        break;
    case AnimProperty::LayerShadowOpacity:
        p.shadowOpacity.reset();
        break;
    case AnimProperty::LayerBorderColor:
        p.borderColor.reset();
        break;
    }
    view->invalidatePresentedCoverage();
}

void Animator::finishAnim(std::size_t index, bool finished, std::vector<int>& completedGroups)
{
    // Moved out before erasing, since the group and view still have to be settled. Later entries
    // shift down by one, and references into m_anims are no longer valid afterwards.
    Anim a = std::move(m_anims[index]);
    m_anims.erase(m_anims.begin() + static_cast<std::ptrdiff_t>(index));
    clearPresentation(a);
    if (a.blocksInteraction) a.raw->blockInteraction(-1);
    auto it = m_groups.find(a.group);
    if (it == m_groups.end()) return;
    Group& g = it->second;
    // One animation cut short makes the whole group report false, even if the others ran to their
    // end.
    if (!finished) g.finished = false;
    // `finished` also serves as the viaTick flag: only tick() passes true, so a natural end is
    // collected and a removal is posted.
    if (--g.pending == 0 && !g.open) groupDone(a.group, finished, completedGroups);
}

void Animator::tick(double now)
{
    // Display links of the current mode first: what they set animates in this frame.
    const bool tracking = foundation::RunLoop::main().isTracking();
    const bool resting = foundation::RunLoop::main().isResting();
    // A copy, because callbacks may add or remove links. The m_added test below skips a link that
    // an earlier callback removed in this same frame.
    const auto links = m_links;
    for (const auto& link : links) {
        if (!link->m_added || !link->runsNow(resting) || !link->m_callback) continue;
        if (tracking && link->m_mode == foundation::TimerMode::Default) continue;
        // Counted even when the call is skipped: an interval of 3 runs on frames 0, 3 and 6.
        const std::uint64_t frame = link->m_frames++;
        if (link->frameInterval > 1 && frame % static_cast<std::uint64_t>(link->frameInterval) != 0) continue;
        link->m_timestamp = now;
        // Invalidating a link clears its callback, so a copy is called to let a link invalidate
        // itself while running.
        auto cb = link->m_callback;
        cb(*link);
    }

    std::vector<int> completed;
    for (std::size_t i = 0; i < m_anims.size();) {
        Anim& a = m_anims[i];
        if (a.view.expired()) {
            // The next animation moves into this index, so it is not advanced here or after a
            // normal end.
            finishAnim(i, false, completed);
            continue;
        }
        bool ended = false;
        const AnimValue v = valueAt(a, now, ended);
        if (ended) {
            finishAnim(i, true, completed);
            continue;
        }
        applyPresentation(a, v);
        ++i;
    }
    // Completions in end-time order (ties: the earlier animate call first).
    std::stable_sort(completed.begin(), completed.end(), [this](int x, int y) {
        const double ex = m_groups.count(x) ? m_groups[x].endTime : 0;
        const double ey = m_groups.count(y) ? m_groups[y].endTime : 0;
        return ex != ey ? ex < ey : x < y;
    });
    // Run after the loop, because completions may add or remove animations. If one resets the
    // animator, the groups left are no longer found and are skipped.
    for (int g : completed) runCompletion(g);
}

void Animator::addLink(const Ref<DisplayLink>& link)
{
    // The list holds a strong reference, so a link stays alive until it is removed, invalidated or
    // reset.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) m_links.push_back(link);
}

void Animator::removeLink(DisplayLink* link)
{
    std::erase_if(m_links, [link](const Ref<DisplayLink>& l) { return l.get() == link; });
}

} // namespace ui
