#pragma once
// The keyboard of the keys page: 24 keys in two rows of one octave, keys 0 to 11 below and 12 to 23 above.
// Key k plays note k + 12 x octave on the selected group's keys channel through the sequencer; several
// fingers play at once and a finger sliding across the keys plays each key it reaches. While pattern-edit
// erase mode is on, a held key erases its note's recorded events instead of playing. Every 0.02 s the
// keyboard mirrors the notes sounding on the channel on the keys and on the two light strips. Main thread
// only.
#include "Common/Views/Input/Keys/DVKeyglow.h"
#include "Common/Views/Input/Pads/DVVelocityEventReceiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MidiChannel;

// A key: a button whose pressed state the 0.02 s tick flips on many keys at once; it draws its prepared
// images straight onto the screen instead of into a backing image of its own first.
class DVKeyButton : public ui::Button
{
public:
    using ui::Button::Button;
    bool cachesContent() const override { return false; }
};

// Posted (object none, no userInfo) after a key's note-on or note-off went to the sequencer, only while
// the keys channel holds a sound.
inline constexpr const char* kKeyDidPress = "DVKeyDidPress";
inline constexpr const char* kKeyDidUnpress = "DVKeyDidUnpress";

// The layout numbers of one keyboard variant.
struct DVKeysMetrics
{
    int family = 0;              // the light strips' geometry family the keys line up with
    double glowHeight = 12;      // a light strip's height
    double rowHeight = 180;      // a row of keys
    double rowGap = 0;           // between the upper row and the lower row's strip
    double blackHeight = 0.6;    // black keys' height, as a share of the row
    bool wideHighlights = false; // the selected key's background images drawn for wider keys
};

class DVKeysViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVKeysViewController";
    static constexpr int kKeyCount = 24;
    static constexpr int kKeysPerRow = 12;
    static constexpr float kTimerInterval = 0.02f;
    static constexpr int kNoteCount = 127;
    // What a key is doing.
    enum KeyEvent : int { kKeyReleased = 0, kKeyPlaying = 1, kKeyErasing = 2 };

    explicit DVKeysViewController(std::string layoutName = kLayoutName);
    ~DVKeysViewController() override;
    // Registers "DVKeysViewController" and its "6", "6Plus" and "Pro" variants.
    static void registerLayout();
    // The registered name of `profile`'s variant.
    static std::string layoutNameFor(const ui::DeviceProfile& profile);
    // The numbers a keyboard built for `profile` takes, whichever of its names was asked for.
    static DVKeysMetrics metrics(const ui::DeviceProfile& profile);

    void viewDidLoad() override;

    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int group) { groupIndex_ = group; }
    int octave() const { return currentOctave_; }
    void setOctave(int octave);
    int currentKeyIndex() const;
    int selectedKeyIndex() const { return currentKeyIndex_; }

    void reInitView();
    void activateView();
    void deactivateView();
    void startRunLoop();
    void stopRunLoop();
    bool timerRunning() const { return timer_ != foundation::kInvalidTimerId; }
    void resetKeyEvents();
    void centerKeysVertically();
    void animateKeyglowInDirection(int n);

    int noteForKeyIndex(int key) const { return key + 12 * currentOctave_; }
    int keyIndexForNote(int note) const;
    int keyIndexAtTouch(const ui::Touch& touch);
    bool isKeyTouched(int key) const;
    void showKey(int key, bool pressed);
    void showKey(int key, bool pressed, bool skipIfTouched);
    void selectKey(int key);
    void setHighlightedBackgroundForKey(int key);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    void processKey(int key, bool pressed);
    void processWithNote(int note, int key, bool pressed);
    void processEvent(const DVVelocityEvent& event, bool noteOn);
    void runLoop();

    ui::Button* keyButton(int key) const;
    DVKeyglow* upperOctaveKeyglow() const { return upperOctaveKeyglow_.get(); }
    DVKeyglow* lowerOctaveKeyglow() const { return lowerOctaveKeyglow_.get(); }
    ui::View* keysContainerView() const { return keysContainerView_.get(); }
    int keyEvent(int key) const;
    // Whether an erase of the note was started and not yet ended.
    bool isErasingNote(int note) const;
    int touchCount() const { return static_cast<int>(_touchKeyMap.size()); }
    DVVelocityEventReceiver& velocityEventReceiver() { return *_velocityEventReceiver; }
    int animateKeyglowDirection() const { return _animateKeyglowDirection; }

private:
    static void build(ui::LayoutContext& ctx, DVKeysViewController& owner, const DVKeysMetrics& metrics);
    MidiChannel* keysChannel() const;
    bool eraseMode() const;
    void markFeatureSteps() const;
    ui::Rect keyFrameInView(int key) const;

    std::array<ui::Ref<DVKeyButton>, kKeyCount> keyButtons_;
    foundation::TimerId timer_ = foundation::kInvalidTimerId;
    int currentOctave_ = 5;
    int currentKeyIndex_ = 0;
    std::array<int, kNoteCount> keyEvents_{};
    std::array<bool, kNoteCount> m_bKeysHighlitedByUser{};
    // Erases are kept per note, not per key: a key's note changes with the octave, and an erase that was
    // started must be ended whatever happened to the octave or to erase mode meanwhile. Each entry is the
    // key that started the note's erase, -1 while the note is not being erased.
    std::array<int, kNoteCount> m_aEraseKey{};
    std::array<int, 14> m_whiteKeyIndices{};
    std::array<std::array<int, 3>, 4> m_blackKeyIndicies{};
    std::array<ui::Rect, 4> m_blackKeyGroupFrames{};
    std::array<int, kKeyCount> keyVelocity_{};
    bool selectionVisible_ = false;
    ui::View* octaveUpperContainer_ = nullptr;
    ui::View* octaveLowerContainer_ = nullptr;
    // One entry per finger that went down on the keyboard and has not lifted; -1: on no key.
    std::map<const ui::Touch*, int> _touchKeyMap;
    int _animateKeyglowDirection = 0;
    int _animateKeyglowIndex = 0;
    int _animateKeyglowSteps = 0;
    std::unique_ptr<DVVelocityEventReceiver> _velocityEventReceiver;
    int groupIndex_ = -1;
    bool wideHighlights_ = false; // the metrics' choice on the device the keyboard was built for
    ui::Ref<DVKeyglow> upperOctaveKeyglow_;
    ui::Ref<DVKeyglow> lowerOctaveKeyglow_;
    ui::Ref<ui::View> keysContainerView_;
    ui::Ref<ui::View> upperContainer_;
    ui::Ref<ui::View> lowerContainer_;
};
