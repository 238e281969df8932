/*
 * Polls the session from a repeating timer and turns its state into one of two looks: a status
 * text, or the beat labels with a moving cursor. Each runLoop pass tries the states in a fixed
 * order, count-in and rendering first, then an empty pattern, and only then the metronome look.
 * The methods that switch the look act only when it changes, and the cached pattern length keeps
 * the labels from being rewritten on every pass. The device must be set before viewDidLoad, which
 * sizes the strip and starts the timer.
 */
#include "Common/Views/Timeline/DVTimelineViewController.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"

#include <cmath>
#include <cstdint>

namespace {

// The phone strips: the tall screens have room for a taller strip with larger type.
struct PhoneMetrics
{
    const char* background;
    const char* divider;
    double stripHeight;
    float cursorHeight;
    double fontSize;
    // Points by which the beat labels move up from their place in the layout; titleRaise does the
    // same for the status text.
    double labelRaise;
    double titleRaise;
};

// The cursor is centred in the strip: (32 - 24) / 2 puts it 4 points down here, and (18 - 12) / 2
// puts it 3 points down on the short phone.
constexpr PhoneMetrics kTallPhone{"TimelineTallBkg", "TimelineDivider", 32, 24, 12, 0, 0};
constexpr PhoneMetrics kShortPhone{"TimelineBkg", "TimelineSmalDivider", 18, 12, 10, 4, 8};

SelectedPattern selectedPattern(const SessionMgr& session)
{
    return const_cast<SessionMgr&>(session).GetProjectData().GetSelectedPattern(
        SelectedScene(session.GetSelectedScene()), SelectedGroup(session.GetSelectedGroup()));
}

// A negative pattern index counts as length 0, so callers treat it like an empty pattern.
int selectedPatternLength(const SessionMgr& session)
{
    const SelectedPattern pattern = selectedPattern(session);
    return pattern.m_nPattern < 0 ? 0 : session.GetPatternLength(pattern);
}

void raise(ui::View& view, double points)
{
    ui::Rect f = view.frame();
    f.origin.y -= points;
    view.setFrame(f);
}

} // namespace

DVTimelineViewController::DVTimelineViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{}

DVTimelineViewController::~DVTimelineViewController()
{
    // The timer's callback holds a plain this pointer and would otherwise fire on a destroyed
    // controller.
    if (timer_ != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(timer_);
}

// Even cells carry the marks for one, two and four bars, so with two bars index 2 gives "1.3" and
// index 3 gives nothing. Any other length labels all eight cells: for three bars, index * 3 / 8
// rounds down to 0, 0, 0, 1, 1, 1, 2, 2, which reads 1, 1, 1, 2, 2, 2, 3, 3.
std::string DVTimelineViewController::beatLabelText(unsigned bars, int index)
{
    if (bars == 0 || index < 0 || index >= kLabelCount) return {};
    if (bars == 1 || bars == 2 || bars == 4) {
        if (index % 2 != 0) return {};
        static const char* const kOneBar[] = {"1", "1.2", "1.3", "1.4"};
        static const char* const kTwoBars[] = {"1", "1.3", "2", "2.3"};
        static const char* const kFourBars[] = {"1", "2", "3", "4"};
        const auto* texts = bars == 1 ? kOneBar : bars == 2 ? kTwoBars : kFourBars;
        return texts[index / 2];
    }
    // Each eighth of the pattern is labelled with the bar it starts in. Dividing the length by eight first
    // would name the wrong bars for any length that is not a multiple of eight.
    return std::to_string(1 + (static_cast<unsigned>(index) * bars) / kLabelCount);
}

void DVTimelineViewController::setProfile(const ui::DeviceProfile& profile)
{
    m_device = profile.isPad()          ? Device::Tablet
               : profile.isShortPhone() ? Device::ShortPhone
                                        : Device::TallPhone;
}

void DVTimelineViewController::viewDidLoad()
{
    for (auto& label : beatLabels) {
        if (!label) continue;
        label->layer().shadowColor = ui::Color::black();
        label->layer().shadowOffset = {0, 0};
        label->layer().shadowOpacity = 1;
        label->layer().shadowRadius = 0.7;
        label->setClipsToBounds(false);
    }
    if (timelineCursor) {
        if (m_device == Device::Tablet) {
            cursorHeight = static_cast<float>(timelineCursor->frame().height());
            cursorOffsetY = (static_cast<float>(view().frame().height()) - cursorHeight) / 2;
        } else {
            setupPhone();
        }
        cursorWidth = static_cast<float>(timelineCursor->frame().width());
    }
    hildeMetronomeLabels();
    m_eStripeStatus = kStripeInitial;
    currentText_ = kTextNone;
    if (titleLabel) titleLabel->setHidden(true);
    timer_ = foundation::RunLoop::main().scheduleTimer(
        kPollInterval, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
}

// Called only with a cursor outlet present, which it uses without a check of its own.
void DVTimelineViewController::setupPhone()
{
    const PhoneMetrics& m = m_device == Device::ShortPhone ? kShortPhone : kTallPhone;
    timelineCursor->setImage(UIImageDVAdditional::stretchableImageNamed("TimelineIndicator"));
    if (bkgImageView) bkgImageView->setImage(ui::Image::named(m.background));
    const ui::Ref<ui::Image> divider = ui::Image::named(m.divider);
    for (int i = 1; i < kLabelCount; ++i) {
        const auto& image = beatImages[static_cast<std::size_t>(i)];
        if (!image) continue;
        image->setImage(divider);
        const double h = divider ? divider->size().height : image->frame().height();
        ui::Rect f = image->frame();
        f.size.height = h;
        f.origin.y = std::trunc((m.stripHeight - h) / 2);
        image->setFrame(f);
    }
    cursorHeight = m.cursorHeight;
    cursorOffsetY = (static_cast<float>(m.stripHeight) - cursorHeight) / 2;
    const ui::Font font = ui::Font::named("HelveticaNeue-Bold", m.fontSize);
    if (titleLabel) {
        titleLabel->setFont(font);
        raise(*titleLabel, m.titleRaise);
    }
    for (auto& label : beatLabels) {
        if (!label) continue;
        label->setFont(font);
        raise(*label, m.labelRaise);
    }
}

void DVTimelineViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // This is the cursor's travel, not the full width, so that its right edge stays inside the
    // strip at the end of a pass. It needs the cursorWidth measured in viewDidLoad.
    m_fViewWidth = static_cast<float>(view().frame().width()) - cursorWidth;
}

void DVTimelineViewController::runLoop()
{
    if (g_sessionMgr == nullptr) return;
    SessionMgr& session = *g_sessionMgr;
    int code = kTextNone;
    // Count-in wins over rendering when both hold, and either one ends the poll before the pattern
    // is looked at.
    if (session.GetSequencer()->getIsCountIn())
        code = kTextCountIn;
    else if (session.IsRendering())
        code = kTextRendering;
    if (code != kTextNone) {
        if (code != currentText_) {
            currentText_ = code;
            showTextLabel();
            if (titleLabel) titleLabel->setText(code == kTextCountIn ? "Count-In" : "Rendering Audio...");
        }
        return;
    }
    // At length 0 exactly one of these applies, depending on whether recording runs, so the
    // metronome look is not drawn for an empty pattern.
    if (showRecordingInfo() || showNoRecordingInfo()) return;
    showMetronome();
    currentText_ = kTextNone;
    const int length = selectedPatternLength(session);
    // showMetronome sets the stored length to -1 when the look changes, so this test then succeeds
    // and the labels hidden by the text look come back.
    if (length != m_iCurrentPatternLength)
        updateMetronomeStripesWithPatternLength(static_cast<unsigned>(length));
    updateMetronomeCursor();
}

bool DVTimelineViewController::showRecordingInfo()
{
    if (g_sessionMgr == nullptr) return false;
    SessionMgr& session = *g_sessionMgr;
    if (!session.IsRecording() || selectedPatternLength(session) != 0) return false;
    currentText_ = kTextRecording;
    showTextLabel();
    const float beats = static_cast<float>(static_cast<std::int64_t>(session.GetCurrMusicTime())) /
                        static_cast<float>(engine::kMusicTimePerBeat);
    // Four beats to a bar, counted from one: 9.5 beats give 2.375, cut to 2, so bar 3 is shown.
    const int bar = static_cast<int>(std::trunc(beats * 0.25f)) + 1;
    if (titleLabel) titleLabel->setText("Recording: " + std::to_string(bar) + " Bar...");
    return true;
}

bool DVTimelineViewController::showNoRecordingInfo()
{
    if (g_sessionMgr == nullptr) return false;
    SessionMgr& session = *g_sessionMgr;
    if (session.IsRecording() || selectedPatternLength(session) > 0) return false;
    if (currentText_ != kTextNoRecording) {
        currentText_ = kTextNoRecording;
        showTextLabel();
        if (titleLabel) titleLabel->setText("No Recording");
    }
    return true;
}

void DVTimelineViewController::showMetronome()
{
    if (m_eStripeStatus == kStripeMetronome) return;
    if (titleLabel) titleLabel->setHidden(true);
    // The cursor is shown here, and updateMetronomeCursor hides it again in the same poll while
    // the transport stands still.
    if (timelineCursor) timelineCursor->setHidden(false);
    m_eStripeStatus = kStripeMetronome;
    m_iCurrentPatternLength = -1;
}

void DVTimelineViewController::showTextLabel()
{
    if (m_eStripeStatus == kStripeText) return;
    hildeMetronomeLabels();
    if (titleLabel) titleLabel->setHidden(false);
    if (timelineCursor) timelineCursor->setHidden(true);
    m_eStripeStatus = kStripeText;
}

// The index must lie in 0 to 7, as the arrays are read without a range check. Outlets the layout
// left empty are skipped.
void DVTimelineViewController::setLabelShown(int index, bool shown)
{
    const auto i = static_cast<std::size_t>(index);
    if (beatLabels[i]) beatLabels[i]->setHidden(!shown);
    if (beatImages[i]) beatImages[i]->setHidden(!shown);
}

void DVTimelineViewController::hildeMetronomeLabels()
{
    for (int i = 0; i < kLabelCount; ++i) setLabelShown(i, false);
}

void DVTimelineViewController::showHalfMetronomeLabels(bool show)
{
    for (int i = 0; i < kLabelCount; i += 2) setLabelShown(i, show);
}

void DVTimelineViewController::updateMetronomeStripesWithPatternLength(unsigned bars)
{
    m_iCurrentPatternLength = static_cast<int>(bars);
    if (bars == 0) return;
    hildeMetronomeLabels();
    showHalfMetronomeLabels(bars < 5);
    // One, two and four bars show the quarters; every other length shows all eight cells.
    for (int i = 0; i < kLabelCount; ++i) {
        const std::string text = beatLabelText(bars, i);
        // This has the last word on visibility and overrides the half set shown above: three bars
        // first show the four even cells, then the loop adds the odd ones.
        setLabelShown(i, !text.empty());
        const auto& label = beatLabels[static_cast<std::size_t>(i)];
        if (label && !text.empty()) label->setText(text);
    }
}

void DVTimelineViewController::updateMetronomeCursor()
{
    if (!timelineCursor || g_sessionMgr == nullptr) return;
    SessionMgr& session = *g_sessionMgr;
    if (!session.IsPlaying()) {
        timelineCursor->setFrame({0, cursorOffsetY, cursorWidth, cursorHeight});
        timelineCursor->setHidden(true);
        return;
    }
    const float t = static_cast<float>(static_cast<std::int64_t>(session.GetCurrMusicTime())) /
                    static_cast<float>(engine::kMusicTimePerBeat);
    const float beats = 4.0f * static_cast<float>(selectedPatternLength(session));
    if (beats <= 0) return;
    // Takes off the full passes already played: with 2 bars, beats is 8, and t = 19 gives 19 - 16
    // = 3, a phase of 0.375. With 400 points of travel the cursor lands at 150.
    const float phase = (t - beats * std::trunc(t / beats)) / beats;
    const float x = std::trunc(m_fViewWidth * phase);
    timelineCursor->setFrame({x, cursorOffsetY, cursorWidth, cursorHeight});
    timelineCursor->setHidden(false);
}
