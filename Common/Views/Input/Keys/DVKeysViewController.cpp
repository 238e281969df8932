/*
 * Turns touches into sequencer events and draws the notes that sound back onto the keys. The
 * layout builder creates the buttons, rows and light strips; viewDidLoad() then derives the
 * hit-test tables from their frames, so it depends on the builder having run. A touch goes through
 * keyIndexAtTouch(), processKey() and processWithNote(), while the velocity receiver's events
 * enter through processEvent(). The timer started by reInitView() or startRunLoop() runs the
 * opposite way, reading the channel's note flags and updating keys and lights. Both directions
 * meet in the finger-to-key map, which gives a held key's finger precedence, and in the current
 * octave, which ties keys to notes.
 */
#include "Common/Views/Input/Keys/DVKeysViewController.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kKeyOutlets[DVKeysViewController::kKeyCount] = {
    "keyButton00", "keyButton01", "keyButton02", "keyButton03", "keyButton04", "keyButton05",
    "keyButton06", "keyButton07", "keyButton08", "keyButton09", "keyButton10", "keyButton11",
    "keyButton12", "keyButton13", "keyButton14", "keyButton15", "keyButton16", "keyButton17",
    "keyButton18", "keyButton19", "keyButton20", "keyButton21", "keyButton22", "keyButton23"};

// Position of each semitone among the white keys of an octave (-1: a black key).
constexpr std::array<int, 12> kWhiteOrdinal = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
// The shape of each key's selected background: white keys 1 to 7, 0 for the black keys.
constexpr std::array<int, 12> kKeyShape = {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7};

// A black key takes the touches that miss it sideways by up to this much.
constexpr double kBlackKeyTolerance = 2;

// The rows meet at the container's centre: the lower row's light strip is the gap between them.
constexpr DVKeysMetrics kTablet{0, 14, 200, 0, 0.6, false};
// Fields run in the order family, strip height, row height, row gap, black key share, wide
// highlights. This one gives a container 2 * (9 + 2 + 104) + 0 = 230 high.
constexpr DVKeysMetrics kSmallPhone{3, 9, 104, 0, 0.6, false};
constexpr DVKeysMetrics kPhone375{1, 10, 120, 0, 0.6, true};
constexpr DVKeysMetrics kPhone414{2, 10, 130, 0, 0.6, false};
constexpr DVKeysMetrics kTabletPro{4, 16, 260, 0, 0.6, true};

// Every device's numbers; the narrow phones have no name of their own.
const std::vector<std::pair<std::string, DVKeysMetrics>>& metricsTable()
{
    static const std::vector<std::pair<std::string, DVKeysMetrics>> table = {
        {"", kTablet}, {"5", kSmallPhone}, {"6", kPhone375}, {"6Plus", kPhone414}, {"Pro", kTabletPro}};
    return table;
}

// The suffixes the keyboard is registered under; the narrow phones share the tablet's name.
const std::vector<std::string>& layoutSuffixes()
{
    static const std::vector<std::string> suffixes = {"", "6", "6Plus", "Pro"};
    return suffixes;
}

// Converts an index for array access without checking it. A negative value would become a huge
// index, so callers rule that out first, mostly with isKey() or isTrackedNote().
std::size_t at(int i)
{
    return static_cast<std::size_t>(i);
}

bool isKey(int key)
{
    return key >= 0 && key < DVKeysViewController::kKeyCount;
}

// Bounds of the arrays kept per note: 0 to 126, as kNoteCount is 127. A note computed from a key
// and the octave can fall outside them.
bool isTrackedNote(int note)
{
    return note >= 0 && note < DVKeysViewController::kNoteCount;
}

// C++'s % keeps the sign of the dividend, hence the second step: -1 gives -1, then 11, and 12
// gives 0.
int wrap12(int i)
{
    return ((i % 12) + 12) % 12;
}

// Grows the rectangle on both sides, so the width gains twice the tolerance; the height stays as
// it was.
ui::Rect widened(const ui::Rect& r)
{
    return {r.x() - kBlackKeyTolerance, r.y(), r.width() + 2 * kBlackKeyTolerance, r.height()};
}

GroupInfo* groupOrSelected(int group)
{
    return ProjectInfo::get().getGroup(group >= 0 ? group : -1);
}

} // namespace

// Zero is a valid key index, so a zero-filled erase table would claim that key 0 is erasing each
// note. It has to hold -1 before any key is processed.
DVKeysViewController::DVKeysViewController(std::string layoutName) : ui::ViewController(std::move(layoutName))
{
    m_aEraseKey.fill(-1);
    registerLayout();
}

// The timer and the observer both hold callbacks that capture this, so both are removed here. Held
// keys are released in between, but only with a loaded view, because releasing a key touches its
// button.
DVKeysViewController::~DVKeysViewController()
{
    stopRunLoop();
    if (isViewLoaded()) resetKeyEvents();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVKeysViewController::registerLayout()
{
    // The initialiser of a function-local static runs once, so further controllers calling this
    // register nothing again.
    static const bool registered = [] {
        std::vector<std::string> outlets(std::begin(kKeyOutlets), std::end(kKeyOutlets));
        for (const char* name : {"upperOctaveKeyglow", "lowerOctaveKeyglow", "keysContainerView"})
            outlets.emplace_back(name);
        // The keys line up with the light strips, whose geometry follows the device the keyboard is shown
        // on; so do the keys, whichever name was asked for. The narrow phones share the tablet's name.
        ui::layouts().addFollowingDevice<DVKeysViewController, DVKeysMetrics>(
            kLayoutName, layoutSuffixes(), metricsTable(), &DVKeysViewController::build, outlets);
        return true;
    }();
    (void)registered;
}

std::string DVKeysViewController::layoutNameFor(const ui::DeviceProfile& profile)
{
    return kLayoutName + ui::variantSuffix(profile, layoutSuffixes());
}

DVKeysMetrics DVKeysViewController::metrics(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<DVKeysMetrics>(profile, metricsTable());
}

void DVKeysViewController::build(ui::LayoutContext& ctx, DVKeysViewController& owner, const DVKeysMetrics& m)
{
    ui::View& root = ctx.root();
    root.setFrame(ctx.profile().bounds());
    root.setBackgroundColor(ui::Color::fromWhite(0.17));
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    const double width = std::ceil(DVKeyglow::rowWidth(m.family));
    // Each half is a strip, 2 points of space and a row. On the tablet that is 2 * (14 + 2 + 200)
    // + 0 = 432, and the lower strip starts at 216, exactly the centre. keyIndexAtTouch() tells
    // the rows apart by that centre, so the two halves must stay equally high.
    const double height = 2 * (m.glowHeight + 2 + m.rowHeight) + m.rowGap;
    auto& keys = ctx.outlet(
        "keysContainerView", owner.keysContainerView_,
        ui::make<ui::View>(ui::Rect(std::floor((root.bounds().width() - width) * 0.5), 0, width, height)));
    keys.setBackgroundColor(ui::Color::clear());
    keys.setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    root.addSubview(owner.keysContainerView_);

    const double lowerTop = m.glowHeight + 2 + m.rowHeight + m.rowGap;
    ctx.outlet("upperOctaveKeyglow", owner.upperOctaveKeyglow_,
               ui::make<DVKeyglow>(m.family, ui::Rect(0, 0, width, m.glowHeight)));
    ctx.outlet("lowerOctaveKeyglow", owner.lowerOctaveKeyglow_,
               ui::make<DVKeyglow>(m.family, ui::Rect(0, lowerTop, width, m.glowHeight)));
    owner.wideHighlights_ = m.wideHighlights;
    owner.upperContainer_ = ui::make<ui::View>(ui::Rect(0, m.glowHeight + 2, width, m.rowHeight));
    owner.lowerContainer_ = ui::make<ui::View>(ui::Rect(0, lowerTop + m.glowHeight + 2, width, m.rowHeight));
    for (const auto& v : {owner.upperOctaveKeyglow_, owner.lowerOctaveKeyglow_}) keys.addSubview(v);
    for (const auto& v : {owner.upperContainer_, owner.lowerContainer_}) {
        v->setBackgroundColor(ui::Color::clear());
        keys.addSubview(v);
    }

    const double whiteWidth = width / 7;
    const double blackWidth = std::round(whiteWidth * 0.58);
    auto whiteDown = ui::Image::named("whitekey_down");
    auto blackDown = ui::Image::named("blackkey_down");
    const ui::EdgeInsets caps{8, 8, 8, 8};
    // White keys first, so that the black keys lie on top of them.
    for (bool black : {false, true}) {
        for (int key = 0; key < kKeyCount; ++key) {
            const int semitone = key % 12;
            // A negative ordinal marks a black key, so the first pass takes the white keys and the
            // second the black ones.
            if ((kWhiteOrdinal[at(semitone)] < 0) != black) continue;
            ui::Rect frame;
            if (!black) {
                // Both edges are rounded down from the exact position, and the width then gives up
                // one point as a gap to the next key. With a width of 375 a white key is 53.57
                // wide: the second one starts at 53, the third at 107, so the second is 107 - 53 -
                // 1 = 53 wide. Rounding edges rather than widths keeps errors from adding up along
                // the row.
                const double x = std::floor(kWhiteOrdinal[at(semitone)] * whiteWidth);
                frame = {x, 0, std::floor((kWhiteOrdinal[at(semitone)] + 1) * whiteWidth) - x - 1,
                         m.rowHeight};
            } else {
                // On the line between the two white keys it stands between.
                const double line = std::floor(kWhiteOrdinal[at(semitone + 1)] * whiteWidth);
                frame = {std::round(line - blackWidth * 0.5), 0, blackWidth,
                         std::round(m.rowHeight * m.blackHeight)};
            }
            auto& button =
                ctx.outlet(kKeyOutlets[key], owner.keyButtons_[at(key)], ui::make<DVKeyButton>(frame));
            // The face is the key's colour with a drawn edge; the pressed look is an image over it.
            button.setBackgroundColor(black ? ui::Color::fromWhite(0.1) : ui::Color::fromWhite(0.96));
            button.layer().cornerRadius = black ? 3 : 4;
            button.layer().borderWidth = 1;
            button.layer().borderColor = black ? ui::Color::black() : ui::Color::fromWhite(0.42);
            button.layerChanged();
            button.setImage(black ? (blackDown ? blackDown->resizable(caps) : nullptr)
                                  : (whiteDown ? whiteDown->resizable(caps) : nullptr),
                            ui::kStateHighlighted);
            (key < kKeysPerRow ? owner.lowerContainer_ : owner.upperContainer_)
                ->addSubview(owner.keyButtons_[at(key)]);
        }
    }
}

void DVKeysViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().setMultipleTouchEnabled(true);
    // While this is false selectKey() only records the key. It must be set before the selectKey()
    // call below, or the first selection would not be drawn.
    selectionVisible_ = true;
    groupIndex_ = -1;

    // Keys 12 and 0 stand for their rows: whatever view holds them is the coordinate space in
    // which that row's key frames are measured.
    octaveUpperContainer_ = keyButtons_[12]->superview();
    octaveLowerContainer_ = keyButtons_[0]->superview();
    for (ui::View* v : {octaveUpperContainer_, octaveLowerContainer_, keysContainerView_.get()})
        if (v != nullptr) v->setMultipleTouchEnabled(true);
    m_whiteKeyIndices = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23};
    // Groups 0 and 1 belong to the lower row, 2 and 3 to the upper, and keyIndexAtTouch() relies
    // on that order. -1 pads the groups of two; the first entry must be a real key, since its
    // frame is read below without a check.
    m_blackKeyIndicies = {{{1, 3, -1}, {6, 8, 10}, {13, 15, -1}, {18, 20, 22}}};
    for (std::size_t g = 0; g < m_blackKeyIndicies.size(); ++g) {
        const auto& group = m_blackKeyIndicies[g];
        const ui::Rect first = keyButtons_[at(group[0])]->frame();
        double right = first.maxX();
        for (int key : group)
            if (key >= 0) right = keyButtons_[at(key)]->frame().maxX();
        // One frame spans the whole group, tolerance included, so that a touch outside it skips
        // the group's keys. With a container 375 wide, keys 1 and 3 cover 38 to 69 and 92 to 123,
        // which gives a group frame from 36 to 125.
        m_blackKeyGroupFrames[g] = {first.x() - kBlackKeyTolerance, first.y(),
                                    right - first.x() + 2 * kBlackKeyTolerance, first.height()};
    }
    for (int key = 0; key < kKeyCount; ++key) {
        ui::Button& button = *keyButtons_[at(key)];
        // Gives the combined highlighted and selected state the same pressed image as the
        // highlighted state alone.
        button.setImage(button.imageForState(ui::kStateHighlighted),
                        ui::kStateHighlighted | ui::kStateSelected);
        // The buttons only draw. With interaction off, touches reach this controller's own touch
        // methods, which can follow one finger from key to key.
        button.setUserInteractionEnabled(false);
        char label[16];
        std::snprintf(label, sizeof label, "Key %d", key);
        button.accessibilityLabel = label;
    }

    // The octave has to be read before the key is selected, because currentKeyIndex() subtracts it
    // from the channel's note.
    if (MidiChannel* channel = keysChannel()) currentOctave_ = channel->getOctave();
    selectKey(currentKeyIndex());

    _velocityEventReceiver = std::make_unique<DVVelocityEventReceiver>();
    _velocityEventReceiver->setNoteOn([this](const DVVelocityEvent* e) {
        if (e != nullptr) processEvent(*e, true);
    });
    _velocityEventReceiver->setNoteOff([this](const DVVelocityEvent* e) {
        if (e != nullptr) processEvent(*e, false);
    });
    // Lets go of the keys held by the user when the group mode is about to change. The observer is
    // registered under this, which the destructor uses to remove it.
    foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kGroupModeWillChange, [this](const auto&) { resetKeyEvents(); }, this);
}

// Gives null when there is no group, and each caller here tests for that. The channel is looked up
// anew on each call rather than kept, so a change of group takes effect at once.
MidiChannel* DVKeysViewController::keysChannel() const
{
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    return group != nullptr ? group->getMidiChannel(GroupInfo::kKeysIndex) : nullptr;
}

// The selected note stays and its key moves. Note 64 is key 4 in octave 5 and key 16 in octave 4;
// in octave 3 it would be key 28, which does not exist, so the old highlight is removed and none
// is drawn.
void DVKeysViewController::setOctave(int octave)
{
    currentOctave_ = octave;
    selectKey(currentKeyIndex());
}

// The result is not limited to the keyboard and may be negative or above 23; selectKey() deals
// with that. Without a channel, note 60 is assumed, which is key 0 in octave 5.
int DVKeysViewController::currentKeyIndex() const
{
    GroupInfo* group = groupOrSelected(groupIndex_);
    const MidiChannel* channel = group != nullptr ? group->getMidiChannel(GroupInfo::kKeysIndex) : nullptr;
    return (channel != nullptr ? channel->getNote() : 60) - 12 * currentOctave_;
}

void DVKeysViewController::reInitView()
{
    keyEvents_.fill(kKeyReleased);
    resetKeyEvents();
    startRunLoop();
}

void DVKeysViewController::activateView()
{
    if (_velocityEventReceiver) _velocityEventReceiver->activate();
}

void DVKeysViewController::deactivateView()
{
    if (_velocityEventReceiver) _velocityEventReceiver->deactivate();
}

// Stopping first means a repeated call replaces the timer instead of adding a second one. The
// common mode keeps it firing while the run loop is tracking touches.
void DVKeysViewController::startRunLoop()
{
    stopRunLoop();
    timer_ = foundation::RunLoop::main().scheduleTimer(
        kTimerInterval, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
}

void DVKeysViewController::stopRunLoop()
{
    if (timer_ == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(timer_);
    timer_ = foundation::kInvalidTimerId;
}

// Goes by the notes recorded at press time, not by the keys now visible. processKey() adds the
// octave back, so the right note is released even after an octave change: note 60 pressed in
// octave 5 becomes key 24 in octave 3, and 24 + 36 is 60 again. Clearing the touch map makes
// fingers still down inert until they lift and touch again.
void DVKeysViewController::resetKeyEvents()
{
    for (int note = 0; note < kNoteCount; ++note)
        if (m_bKeysHighlitedByUser[at(note)]) processKey(note - 12 * currentOctave_, false);
    for (DVKeyglow* strip : {upperOctaveKeyglow_.get(), lowerOctaveKeyglow_.get()})
        for (int i = 0; strip != nullptr && i < DVKeyglow::kLightCount; ++i)
            strip->lightAtIndex(i)->setIsPlaying(false);
    _touchKeyMap.clear();
}

// The builder places the container at the top, so this has to run once the view has its final
// height, and again if that height changes.
void DVKeysViewController::centerKeysVertically()
{
    ui::Rect frame = keysContainerView_->frame();
    frame.origin.y = std::floor((view().bounds().height() - frame.height()) * 0.5);
    keysContainerView_->setFrame(frame);
}

// Only sets up the sweep; runLoop() advances it one light per tick. The size of n is ignored, and
// 0 stops a running sweep. Outside chord-set mode it begins one step past the root key in the
// direction of travel: root 11 going up begins at 0, root 0 going down at 11.
void DVKeysViewController::animateKeyglowInDirection(int n)
{
    const int d = n > 0 ? 1 : (n < 0 ? -1 : 0);
    _animateKeyglowDirection = d;
    const int group =
        groupIndex_ >= 0 ? groupIndex_ : (g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : 0);
    const bool chordSet = g_sessionMgr != nullptr && g_sessionMgr->GetChordMode(group) == DVChordModeChordSet;
    _animateKeyglowIndex =
        chordSet ? 0 : wrap12((g_sessionMgr != nullptr ? g_sessionMgr->GetRootKey(group) : 0) + d);
    _animateKeyglowSteps = 0;
}

int DVKeysViewController::keyIndexForNote(int note) const
{
    const int key = note - 12 * currentOctave_;
    return isKey(key) ? key : -1;
}

// The row is chosen in the view's coordinates, the key in the row's own. Black keys are tried
// first because they lie over the white ones; below them the touch falls through to a white key. A
// touch on a light strip lies above its row, and one in the gap between two white keys hits no
// frame, so both give -1.
int DVKeysViewController::keyIndexAtTouch(const ui::Touch& touch)
{
    const ui::Point p = touch.locationIn(&view());
    const bool upper = p.y < keysContainerView_->center().y;
    ui::View* container = upper ? octaveUpperContainer_ : octaveLowerContainer_;
    const ui::Point q = container == &view() ? p : view().convert(p, container);
    const std::size_t firstGroup = upper ? 2 : 0;
    for (std::size_t g = firstGroup; g < firstGroup + 2; ++g) {
        if (!m_blackKeyGroupFrames[g].contains(q)) continue;
        for (int key : m_blackKeyIndicies[g])
            if (key >= 0 && widened(keyButtons_[at(key)]->frame()).contains(q)) return key;
    }
    const std::size_t firstWhite = upper ? 7 : 0;
    for (std::size_t i = firstWhite; i < firstWhite + 7; ++i) {
        const int key = m_whiteKeyIndices[i];
        if (keyButtons_[at(key)]->frame().contains(q)) return key;
    }
    return -1;
}

// Several fingers can share a key, so the whole map is searched. Asking about -1 would match
// fingers that have slid off the keys, so callers exclude it.
bool DVKeysViewController::isKeyTouched(int key) const
{
    return std::any_of(_touchKeyMap.begin(), _touchKeyMap.end(),
                       [key](const auto& e) { return e.second == key; });
}

void DVKeysViewController::showKey(int key, bool pressed)
{
    if (isKey(key)) keyButtons_[at(key)]->setHighlighted(pressed);
}

// The tick passes true here, so that it cannot lift the pressed look of a key under a finger whose
// note is not sounding, for instance on a muted channel.
void DVKeysViewController::showKey(int key, bool pressed, bool skipIfTouched)
{
    if (skipIfTouched && isKeyTouched(key)) return;
    showKey(key, pressed);
}

// The old highlight goes first, even if the new key is off the keyboard; in that case the
// channel's note and the recorded key both stay as they were. Otherwise the key's note is handed
// to the channel, so key 4 in octave 5 sets 64.
void DVKeysViewController::selectKey(int key)
{
    if (!selectionVisible_) {
        if (isKey(key)) currentKeyIndex_ = key;
        return;
    }
    if (isKey(currentKeyIndex_)) {
        ui::Button& old = *keyButtons_[at(currentKeyIndex_)];
        old.setBackgroundImage(nullptr, ui::kStateNormal);
        old.setNeedsLayout();
    }
    if (!isKey(key)) return;
    if (MidiChannel* channel = keysChannel()) channel->setNote(noteForKeyIndex(key));
    setHighlightedBackgroundForKey(key);
    currentKeyIndex_ = key;
}

void DVKeysViewController::setHighlightedBackgroundForKey(int key)
{
    if (!isKey(key)) return;
    // Both octaves share the images: key 16 is semitone 4, shape 3, and so takes
    // "whitekey3_highlight", with "_wide" added where the metrics ask for it.
    const int shape = kKeyShape[at(key % 12)];
    std::string name = shape == 0 ? "blackkey_highlight" : "whitekey" + std::to_string(shape) + "_highlight";
    if (wideHighlights_) name += "_wide";
    keyButtons_[at(key)]->setBackgroundImage(ui::Image::named(name), ui::kStateNormal);
}

ui::Button* DVKeysViewController::keyButton(int key) const
{
    return isKey(key) ? keyButtons_[at(key)].get() : nullptr;
}

int DVKeysViewController::keyEvent(int key) const
{
    return isKey(key) ? keyEvents_[at(key)] : kKeyReleased;
}

bool DVKeysViewController::isErasingNote(int note) const
{
    return isTrackedNote(note) && m_aEraseKey[at(note)] != -1;
}

void DVKeysViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        const int key = keyIndexAtTouch(*touch);
        // A finger that lands beside the keys is not recorded, so sliding onto the keyboard later
        // plays nothing.
        if (key == -1) continue;
        _touchKeyMap[touch] = key;
        // Keys read no touch force: every key plays at the keys channel's velocity.
        processKey(key, true);
    }
}

void DVKeysViewController::touchesMoved(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        auto found = _touchKeyMap.find(touch);
        if (found == _touchKeyMap.end()) continue;
        const int now = keyIndexAtTouch(*touch);
        const int old = found->second;
        if (now == old) continue;
        // The entry is kept even at -1, so a finger that leaves the keys and comes back plays
        // again. It is updated before the keys are processed, because processEvent() consults the
        // map to see which keys are held.
        found->second = now;
        if (old != -1) processKey(old, false);
        if (now != -1) processKey(now, true);
    }
}

void DVKeysViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        auto found = _touchKeyMap.find(touch);
        if (found == _touchKeyMap.end()) continue;
        const int key = found->second;
        // The entry must go before isKeyTouched() is asked, or the lifting finger would count
        // itself and the key would never be released. With two fingers on a key, only the last one
        // to lift releases it.
        _touchKeyMap.erase(found);
        if (key != -1 && !isKeyTouched(key)) processKey(key, false);
    }
}

// A cancelled touch counts as a lift; otherwise its key would stay held with no finger on it.
void DVKeysViewController::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    touchesEnded(touches, event);
}

void DVKeysViewController::processKey(int key, bool pressed)
{
    if (g_sessionMgr != nullptr) g_sessionMgr->SetKeyPressed(pressed);
    showKey(key, pressed);
    if (pressed) selectKey(key);
    const int note = noteForKeyIndex(key);
    processWithNote(note, key, pressed);
    // While the receiver holds this same note, processWithNote() sends no release of its own, so
    // the receiver's note-off is fired here to end the note.
    if (!pressed && _velocityEventReceiver && _velocityEventReceiver->isNoteOn() &&
        _velocityEventReceiver->noteNumber() == note)
        _velocityEventReceiver->fireNoteOff();
    // This record is what resetKeyEvents() releases from. It is kept per note, so it stays valid
    // when the octave changes.
    if (isTrackedNote(note)) m_bKeysHighlitedByUser[at(note)] = pressed;
    markFeatureSteps();
}

void DVKeysViewController::markFeatureSteps() const
{
    if (g_sessionMgr == nullptr) return;
    DVFeatureManager& features = DVFeatureManager::instance();
    using namespace dvfeature;
    if (g_sessionMgr->GetScale() != 0) features.markFeatureStepComplete(kScale, kModePlayed);
    if (g_sessionMgr->GetChordMode() != 0) features.markFeatureStepComplete(kChords, kModePlayed);
    if (g_sessionMgr->IsRecording()) features.markFeatureStepComplete(kRecordPattern, kRecordPatternPlayedIn);
    if (g_sessionMgr->GetArpEnabled()) features.markFeatureStepComplete(kArpeggiator, kModePlayed);
}

void DVKeysViewController::processWithNote(int note, int key, bool pressed)
{
    MidiChannel* channel = keysChannel();
    if (channel == nullptr || g_sessionMgr == nullptr || !isTrackedNote(note)) return;
    const bool loaded = channel->getLoadState() == MidiChannel::kLoaded;
    const int number = channel->getChannelNumber();
    const int eraseKey = m_aEraseKey[at(note)];
    if ((eraseMode() && pressed) || (!pressed && eraseKey != -1)) {
        // An erase that was started is always ended, whatever became of the sound, the octave or erase
        // mode, and the key that started it is released.
        // Without a sound there is nothing to erase; a second finger on a key already erasing adds
        // nothing, since one release ends the erase.
        if (pressed && (!loaded || eraseKey != -1)) return;
        channel->setNoteOn(pressed, static_cast<std::uint32_t>(note), -1, -1, false);
        if (pressed) {
            if (isKey(key)) keyEvents_[at(key)] = kKeyErasing;
            m_aEraseKey[at(note)] = key;
        } else {
            // The key recorded at the start is reset, not the one passed in, as they can differ.
            // An erase begun by key 4 in octave 5 is on note 64; if resetKeyEvents() ends it in
            // octave 4 it arrives as key 16, yet entry 4 is the one marked as erasing.
            if (isKey(eraseKey)) keyEvents_[at(eraseKey)] = kKeyReleased;
            m_aEraseKey[at(note)] = -1;
        }
        g_sessionMgr->SetDeleteEvent(pressed, number, note);
        return;
    }
    // Mute is tested after the erase branch, so notes on a muted channel can still be erased.
    if (channel->getMute()) return;
    if (isKey(key)) keyEvents_[at(key)] = pressed ? kKeyPlaying : kKeyReleased;
    Sequencer* sequencer = g_sessionMgr->GetSequencer();
    if (pressed) {
        const int velocity = channel->getVelocity();
        // Remembered so that the release carries the velocity of its press: pressed at 100 with
        // the channel then set to 80, it still releases with 100. A note whose key has left the
        // keyboard falls back to the channel's current velocity.
        if (isKey(key)) keyVelocity_[at(key)] = velocity;
        sequencer->setEvent(Sequencer::kSetEventPress, number, note, velocity, -1, false);
    } else if (!(_velocityEventReceiver && _velocityEventReceiver->isNoteOn() &&
                 _velocityEventReceiver->noteNumber() == note)) {
        sequencer->setEvent(Sequencer::kSetEventRelease, number, note,
                            isKey(key) ? keyVelocity_[at(key)] : channel->getVelocity(), -1, false);
    }
    if (loaded) foundation::NotificationCenter::defaultCenter().post(pressed ? kKeyDidPress : kKeyDidUnpress);
}

// Passes on only events for the keys channel. A key under a finger is left to that finger, so the
// two sources do not both drive its note. A note outside the visible octaves has no key, and is
// passed on all the same.
void DVKeysViewController::processEvent(const DVVelocityEvent& event, bool noteOn)
{
    MidiChannel* channel = keysChannel();
    if (channel == nullptr || g_sessionMgr == nullptr || event.channel != channel->getChannelNumber()) return;
    const int key = keyIndexForNote(event.note);
    if (key != -1 && isKeyTouched(key)) return;
    g_sessionMgr->GetSequencer()->setEvent(noteOn ? Sequencer::kSetEventPress : Sequencer::kSetEventRelease,
                                           event.channel, event.note, event.velocity, -1, false);
}

// Uses both strips without a null check, so the timer may run only once the view is loaded.
void DVKeysViewController::runLoop()
{
    const MidiChannel* channel = keysChannel();
    DVKeyglow& lower = *lowerOctaveKeyglow_;
    DVKeyglow& upper = *upperOctaveKeyglow_;
    for (int i = 0; i < kKeysPerRow; ++i) {
        // One pass serves both rows: in octave 5, i = 4 reads note 64 for key 4 and note 76 for
        // key 16. Without a channel every light and every untouched key goes dark.
        const int note = i + 12 * currentOctave_;
        const bool low = channel != nullptr && channel->isNoteFlagOn(note);
        lower.lightAtIndex(i)->setIsPlaying(low);
        showKey(i, low, true);
        const bool high = channel != nullptr && channel->isNoteFlagOn(note + 12);
        upper.lightAtIndex(i)->setIsPlaying(high);
        showKey(i + 12, high, true);
    }
    // The sweep comes after the mirroring, which has just set every light from the notes; done
    // earlier, its light would be overwritten.
    const int d = _animateKeyglowDirection;
    if (d == 0) return;
    const int previous = wrap12(_animateKeyglowIndex - d);
    lower.lightAtIndex(previous)->setIsPlaying(false);
    upper.lightAtIndex(previous)->setIsPlaying(false);
    // After the last light one more tick is needed, which only turns that light off and ends the
    // sweep.
    if (_animateKeyglowSteps == DVKeyglow::kLightCount) {
        _animateKeyglowDirection = 0;
        return;
    }
    lower.lightAtIndex(_animateKeyglowIndex)->setIsPlaying(true);
    upper.lightAtIndex(_animateKeyglowIndex)->setIsPlaying(true);
    _animateKeyglowIndex = wrap12(_animateKeyglowIndex + d);
    ++_animateKeyglowSteps;
}

// The pattern tool's erase mode, shared with the pads page.
bool DVKeysViewController::eraseMode() const
{
    return DVPatternEditState::shared().eraseMode();
}
