#include "Common/Views/Export/DVExportActivities.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"

#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Utils/DVAudioClipboard.h"
#include "Common/Views/Export/DVExportWorkflow.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"

#include <cassert>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

DVItunesFileSharingAppActivity::DVItunesFileSharingAppActivity()
    : DVItunesFileSharingAppActivity(Environment())
{}

DVItunesFileSharingAppActivity::DVItunesFileSharingAppActivity(Environment env) : m_env(std::move(env)) {}

DVItunesFileSharingAppActivity::~DVItunesFileSharingAppActivity()
{
    if (const std::shared_ptr<DVAlertView> alert = m_alert.lock()) alert->setDelegate(nullptr);
}

std::string DVItunesFileSharingAppActivity::copyName(const std::string& path, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, kDateFormat, &local);
    const fs::path p(path);
    return p.stem().string() + " - " + date + p.extension().string();
}

ui::Ref<ui::Image> DVItunesFileSharingAppActivity::image() const
{
    return ui::Image::named("itunes_docs_action.png");
}

void DVItunesFileSharingAppActivity::perform()
{
    const std::vector<std::string> items = std::move(m_items);
    m_items.clear();
    if (items.empty()) {
        activityDidFinish(false);
        return;
    }
    const std::time_t now = m_env.now ? m_env.now() : std::time(nullptr);
    const std::string name = copyName(items.front(), now);
    const fs::path folder =
        m_env.documentsPath.empty() ? fs::path(foundation::documentsPath()) : fs::path(m_env.documentsPath);
    const fs::path destination = folder / name;
    std::error_code ec;
    fs::create_directories(folder, ec); // a fresh sandbox has no file-sharing folder yet
    fs::remove(destination, ec);
    fs::copy_file(items.front(), destination, ec);
    if (ec) {
        foundation::logMessage("file sharing: cannot copy %s: %s", items.front().c_str(),
                               ec.message().c_str());
        activityDidFinish(false);
        return;
    }
    auto& defaults = foundation::UserDefaults::standard();
    foundation::Array names = defaults.arrayForKey(defaultsKey).value_or(foundation::Array{});
    names.emplace_back(name);
    defaults.setArray(defaultsKey, std::move(names));
    // The sheet would cover the alert: it goes first, and ends the share when OK is pressed.
    auto showDone = [this] {
        const std::shared_ptr<DVAlertView> alert =
            DVAlertView::initWithOneButton("OK", exportMessage, "Export Complete", this, m_env.dialogs);
        m_alert = alert;
        alert->showDone();
    };
    auto sheet = m_sheet.lock();
    if (sheet && sheet->presentingViewController())
        sheet->presentingViewController()->dismiss(true, showDone);
    else
        showDone();
}

void DVItunesFileSharingAppActivity::alertViewDidOk(DVAlertView& alert)
{
    (void)alert;
    activityDidFinish(true);
}

ui::Ref<ui::Image> DVSoundCloudAppActivity::image() const
{
    return ui::Image::named("soundcloud_action.png");
}

void DVSoundCloudAppActivity::perform()
{
    const std::vector<std::string> items = std::move(m_items);
    m_items.clear();
    const std::string file = items.empty() ? std::string() : items.front();
    // The upload screens lie in the dialog layer, which the sheet covers: the sheet goes first, and the
    // activity ends later without it. The sheet holds this activity until then.
    auto sheet = m_sheet.lock();
    auto handOver = [this, sheet, file] {
        if (delegate != nullptr) delegate->startExportForActivityType(type(), file);
    };
    if (sheet && sheet->presentingViewController())
        sheet->presentingViewController()->dismiss(true, handOver);
    else
        handOver();
}

void DVAudioClipboardAppActivity::perform()
{
    m_items.clear();
    if (dataSource == nullptr) {
        // The workflow sets itself before the sheet shows; without it (it has gone while the sheet stayed
        // up) there is no export to copy.
        foundation::logMessage("dataSource not set!");
        activityDidFinish(false);
        return;
    }
    _audioClipboardDidCopy = false;
    foundation::Dictionary meta;
    meta[DVAudioClipboard::kTitleKey] = dataSource->getExportedName();
    meta["channels"] = 2;
    meta["denominator"] = 4;
    meta["numerator"] = 4;
    // The clipboard's "one shot" carries the loop flag as it is: true for a loopable export.
    meta["one shot"] = dataSource->getLoopable();
    // The clip is the song's: its tempo, and the length of the scene it was rendered from.
    assert(g_sessionMgr != nullptr);
    if (g_sessionMgr != nullptr) {
        meta["tempo"] = double(g_sessionMgr->GetBpm());
        meta["beats"] = g_sessionMgr->GetBeatCountForSelectedScene();
    }
    const DVAudioClipboard clipboard =
        m_musical.clipboardFolder.empty() ? DVAudioClipboard() : DVAudioClipboard(m_musical.clipboardFolder);
    if (clipboard.write(dataSource->getExportedWavFilePath(), std::move(meta))) {
        _audioClipboardDidCopy = true;
        if (delegate != nullptr) delegate->AudioClipboardDidCopy();
    }
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kCopyAudio, dvfeature::kFirstStep);
    activityDidFinish(_audioClipboardDidCopy);
}

DVOpenInActivity::DVOpenInActivity(std::string folder)
    : m_folder(folder.empty() ? (fs::path(foundation::tmpPath()) / kFolderName).string() : std::move(folder))
{}

void DVOpenInActivity::prepare(const std::vector<std::string>& items)
{
    m_target.clear();
    // Copies handed over in an earlier run are no longer read by anyone.
    static std::set<std::string> emptied;
    std::error_code ec;
    if (emptied.insert(m_folder).second) fs::remove_all(m_folder, ec);
    if (items.size() != 1) return;
    fs::create_directories(m_folder, ec);
    const fs::path copy = fs::path(m_folder) / fs::path(items.front()).filename();
    fs::remove(copy, ec);
    fs::copy_file(items.front(), copy, ec);
    if (ec) {
        foundation::logMessage("open with: cannot copy %s: %s", items.front().c_str(), ec.message().c_str());
        return;
    }
    m_target = copy.string();
}

void DVOpenInActivity::perform()
{
    if (m_target.empty()) {
        activityDidFinish(false);
        return;
    }
    if (delegate != nullptr) delegate->openInActivityWillBeginSendingToApplication(kApplication);
    OpenWithActivity::perform();
}
