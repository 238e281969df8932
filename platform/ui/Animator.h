#pragma once
// The engine behind Animation.h and the display links: running animations per view and property, the
// completion groups of animate calls and transactions, and the frame step the host runs each frame
// (display links of the current run-loop mode, then animations). Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ui {

// A callback once per frame with the frame's timestamp. Default-mode links pause while the run loop tracks
// a finger (a scroll view dragging or decelerating); common-mode links always run. A link paced by activity
// (one that follows something changing elsewhere, as a playhead follows the transport) pauses, and asks
// for no frames, while the main run loop rests.
class DisplayLink : public std::enable_shared_from_this<DisplayLink>
{
public:
    using Callback = std::function<void(DisplayLink&)>;
    static Ref<DisplayLink> create(Callback callback);

    // Starts calling back each frame in the mode; the animator holds the link until invalidate().
    void add(foundation::TimerMode mode, foundation::TimerPace pace = foundation::TimerPace::Always);
    void remove();
    void invalidate();
    bool isValid() const { return m_valid; }
    bool paused = false;
    int frameInterval = 1;
    // The timestamp of the frame being called back (run-loop seconds).
    double timestamp() const { return m_timestamp; }

private:
    friend class Animator;
    explicit DisplayLink(Callback callback) : m_callback(std::move(callback)) {}
    Callback m_callback;
    double m_timestamp = 0;
    bool m_valid = true;
    bool m_added = false;
    foundation::TimerMode m_mode = foundation::TimerMode::Default;
    foundation::TimerPace m_pace = foundation::TimerPace::Always;
    std::uint64_t m_frames = 0;
    bool runsNow(bool resting) const
    {
        return !paused && (!resting || m_pace == foundation::TimerPace::Always);
    }
};

class Animator
{
public:
    static Animator& shared();

    // The frame step: display links (current mode), then animations at `now`.
    void tick(double now);
    // True while an animation or an active display link would want frames.
    bool isActive() const;
    std::size_t animationCount() const { return m_anims.size(); }
    // Animations that end by themselves (not repeating forever).
    std::size_t finiteAnimationCount() const;
    // Drops every animation (completions not run), display link and transaction; the headless host's
    // teardown.
    void reset();

    // Called by view setters: records an animation when inside an animate block. Returns true when it did.
    bool record(View& view, AnimProperty property, const AnimValue& from, const AnimValue& to);
    bool isRecording() const { return m_recording.has_value(); }
    // Removes every animation of the view (completions get finished = false).
    void removeAll(View& view);
    bool isAnimating(const View& view) const;

    // Animation.h's entry points.
    void runBlock(const AnimationOptions& options, const std::function<void()>& changes, Completion done);
    void runKeyframes(double duration, double delay, const std::function<void(Keyframes&)>& build,
                      Completion done);
    void beginKeyframe(double start, double duration);
    void addExplicit(View& view, const std::string& key, PropertyAnimation animation);
    void removeExplicit(View& view, const std::string& key);
    bool hasExplicit(const View& view, const std::string& key) const;
    int openTransaction(std::function<void()> done);
    void closeTransaction(int id);

    void addLink(const Ref<DisplayLink>& link);
    void removeLink(DisplayLink* link);

private:
    struct Segment
    {
        double start, end; // absolute run-loop seconds
        AnimValue from, to;
    };
    struct Anim
    {
        std::weak_ptr<View> view;
        View* raw = nullptr;
        AnimProperty property;
        std::string key; // explicit animations only
        std::vector<Segment> segments;
        Curve curve = Curve::EaseInOut;
        std::optional<Spring> spring;
        double cycles = 1; // repeat count; infinity repeats until removed
        bool autoreverse = false;
        bool blocksInteraction = false;
        bool keyframed = false;
        int group = 0;
    };
    struct Group
    {
        Completion done;
        int pending = 0;
        bool finished = true;
        double endTime = 0;
        int transaction = 0;
        bool open = true;
    };
    struct Recording
    {
        AnimationOptions options;
        int group = 0;
        double start = 0;
        bool keyframes = false;
        double kfStart = 0, kfEnd = 0;
    };
    struct TransactionState
    {
        std::function<void()> done;
        int pending = 0;
        bool open = true;
    };

    AnimValue valueAt(const Anim& a, double now, bool& ended) const;
    void applyPresentation(Anim& a, const AnimValue& v);
    void clearPresentation(Anim& a);
    void finishAnim(std::size_t index, bool finished, std::vector<int>& completedGroups);
    void groupDone(int group, bool viaTick, std::vector<int>& completedGroups);
    void runCompletion(int group);
    void transactionDone(int id);
    int newGroup(Completion done);

    std::vector<Anim> m_anims;
    std::map<int, Group> m_groups;
    std::map<int, TransactionState> m_transactions;
    std::vector<int> m_openTransactions;
    std::optional<Recording> m_recording;
    std::vector<Ref<DisplayLink>> m_links;
    int m_nextGroup = 1;
    int m_nextTransaction = 1;
    std::uint64_t m_generation = 0; // bumped by reset(): posted completions of an older one are dropped
};

} // namespace ui
