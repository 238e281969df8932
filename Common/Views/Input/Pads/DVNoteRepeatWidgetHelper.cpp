/*
 * Turns a pressure into a note-repeat rate and two highlight strengths, and posts notifications
 * that show, hide or update the rate widget. updateNoteRepeat takes its values from
 * bandForPressure, passes the rate to the session manager and then announces the result.
 */
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"

#include <string>

namespace {

// The highlights' full strength, as single precision.
constexpr double kFull = static_cast<double>(0.8f);

} // namespace

// The comparisons are strict, so a threshold itself belongs to the lower band: 0.9 gives rate 24.
// Within a band, left falls from 0.8 to 0 as the pressure rises. At 0.83 the rate is 24, left is
// 0.07 * 0.8 / 0.14 = 0.4 and right is the remaining 0.4.
DVNoteRepeatBand DVNoteRepeatWidgetHelper::bandForPressure(double p)
{
    DVNoteRepeatBand b;
    double left = 0;
    double right = 0;
    if (p > 0.9) {
        b.rate = 32;
        left = (1 - p) * kFull / 0.1;
    } else if (p > 0.76) {
        b.rate = 24;
        left = (0.9 - p) * kFull / 0.14;
    } else if (p > 0.63) {
        b.rate = 16;
        left = (0.76 - p) * kFull / 0.13;
    } else if (p > 0.43) {
        b.rate = 8;
        left = (0.63 - p) * kFull / 0.2;
    } else {
        b.rate = 4;
        right = p * kFull / 0.43;
    }
    b.left = static_cast<float>(left);
    // The lowest rate has no left highlight and the highest no right one, so those stay 0; in
    // between the two add up to 0.8.
    if (b.rate == 4)
        b.right = static_cast<float>(right);
    else if (b.rate != 32)
        b.right = 0.8f - b.left;
    return b;
}

void DVNoteRepeatWidgetHelper::showWidget(int channel, ui::Point point)
{
    foundation::Dictionary info;
    info.set("PosX", point.x);
    info.set("PosY", point.y);
    info.set("Channel", channel);
    info.set("Show", true);
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVShowNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(info));
}

void DVNoteRepeatWidgetHelper::hideWidget(int channel)
{
    foundation::Dictionary info;
    info.set("Channel", channel);
    info.set("Show", false);
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVShowNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(info));
}

void DVNoteRepeatWidgetHelper::updateNoteRepeat(int channel, double pressure)
{
    const DVNoteRepeatBand band = bandForPressure(pressure);
    // Integer division drops the index within the group: with 18 channels to a group, channel 40
    // is in group 2.
    const int group = channel / engine::kChannelsPerGroup;
    int beat = band.rate;
    // The rate is read back after it is set, so the widget shows what the engine holds. Without a
    // session manager the band's own rate is announced.
    if (g_sessionMgr) {
        g_sessionMgr->SetArpRate(group, band.rate, channel);
        beat = g_sessionMgr->GetArpRate(group, channel);
    }
    foundation::Dictionary info;
    info.set("Channel", channel);
    info.set("Beat", beat);
    info.set("LAlpha", static_cast<double>(band.left));
    info.set("RAlpha", static_cast<double>(band.right));
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVUpdateNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(info));
}
