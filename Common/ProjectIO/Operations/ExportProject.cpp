/*
 * Drives one export of a project to a zip in steps that must come in order: start, add, finish,
 * with cancel as the other way out. Start claims m_isExporting, makes a scratch folder and opens
 * the archive. Add saves the project into that folder, reads it back, renames recordings in the
 * copy and zips it with its samples. Both endings go through endExport, which closes the archive
 * and gives up the claim. m_operation lets one step run at a time, while m_textMutex guards the
 * texts separately, so a progress display can read them during a long step.
 */
#include "Common/ProjectIO/Operations/ExportProject.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/ProjectIO/WorkTemporaries.h"
#include "Common/Utils/DVZipper.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TemporaryFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using foundation::appendingPathComponent;
using foundation::lastPathComponent;
using foundation::pathComponents;
using KV::DVIO::StringHelper;

namespace {

const std::string kScratchPrefix(worktemporaries::kExportPrefix);
constexpr int kGroupCount = 4;
constexpr int kPadCount = 16;
constexpr int kModePads = 0;
constexpr int kModeKeys = 1;
constexpr int kModeRecorder = 2;

// Follows symbolic links, so a link to a regular file counts, while a folder of the same name does
// not.
bool isReadableFile(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

std::string utf8(const std::wstring& text)
{
    return StringHelper::convertWStringToUtf8(text);
}

// Fills the "%@" marks from left to right, one per argument, and stops early when the pattern has
// fewer marks. "%@/Unsaved Recording/%@ - Pad %@.wav" with "A", "Demo" and "3" gives "A/Unsaved
// Recording/Demo - Pad 3.wav".
std::string format(const char* pattern, const std::string& a, const std::string& b, const std::string& c)
{
    std::string out = pattern;
    for (const std::string* arg : {&a, &b, &c}) {
        const std::size_t at = out.find("%@");
        if (at == std::string::npos) break;
        out.replace(at, 2, *arg);
    }
    return out;
}

} // namespace

ExportProject& ExportProject::sharedExport()
{
    static ExportProject* shared = new ExportProject(); // lives for the whole process
    return *shared;
}

ExportProject::ExportProject(SessionMgr* session, ProjectInfo* info) : m_session(session), m_info(info) {}

ExportProject::~ExportProject()
{
    // An open archive means neither finish nor cancel has run, so its unfinished zip and scratch
    // folder are dropped here.
    if (m_zipper) cancel();
}

std::string ExportProject::outputFilePath() const
{
    std::lock_guard lock(m_textMutex);
    return m_outputFilePath;
}

std::string ExportProject::currentDoing() const
{
    std::lock_guard lock(m_textMutex);
    return m_currentDoing;
}

std::string ExportProject::lastError() const
{
    std::lock_guard lock(m_textMutex);
    return m_lastError;
}

void ExportProject::setLastError(std::string text)
{
    foundation::logMessage("The export failed: %s", text.c_str());
    std::lock_guard lock(m_textMutex);
    m_lastError = std::move(text);
}

std::vector<std::string> ExportProject::leftOut() const
{
    std::lock_guard lock(m_textMutex);
    return m_leftOut;
}

std::string ExportProject::leftOutMessage() const
{
    // Works on a copy, so m_textMutex is not held while the text is built. With five samples left
    // out and kLeftOutShown at 3, the line names the first three and ends in "; and 2 more".
    const std::vector<std::string> samples = leftOut();
    if (samples.empty()) return {};
    std::string text(kLeftOutHead);
    for (std::size_t i = 0; i < samples.size() && i < kLeftOutShown; ++i) {
        if (i > 0) text += "; ";
        text += samples[i];
    }
    if (samples.size() > kLeftOutShown)
        text += "; and " + std::to_string(samples.size() - kLeftOutShown) + " more";
    return text;
}

void ExportProject::leaveOut(const std::string& path, std::string_view why)
{
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    foundation::logMessage("Left out of the export: %s: %.*s", foundation::escapedForLog(path).c_str(),
                           static_cast<int>(why.size()), why.data());
    // The reason is part of the entry, so a repeat is dropped when both path and reason match.
    std::string entry = path + ": " + std::string(why);
    std::lock_guard lock(m_textMutex);
    // A file several zones play is named once.
    if (std::find(m_leftOut.begin(), m_leftOut.end(), entry) == m_leftOut.end())
        m_leftOut.push_back(std::move(entry));
}

void ExportProject::setCurrentDoing(std::string text)
{
    std::lock_guard lock(m_textMutex);
    m_currentDoing = std::move(text);
}

std::string ExportProject::validV2Path(const std::string& path)
{
    return ProjectIO::validV2Path(path);
}

// Applied to both the folder name and the document name, so neither can add a path level inside
// the scratch folder or the zip. For example "../a" first becomes ".._a" and then "_._a".
std::string ExportProject::safeExportName(std::string_view name)
{
    std::string safe(name);
    // The cast to unsigned keeps the bytes of UTF-8 letters, which are 0x80 and above. As negative
    // chars they would test below 0x20 and turn into "_".
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    if (!safe.empty() && safe.front() == '.') safe.front() = '_';
    return safe.empty() ? std::string(kDefaultName) : safe;
}

bool ExportProject::startZipExport()
{
    std::string name;
    // The project name belongs to the live setup, so it is read on the main thread; the call
    // waits, and name is filled before it is used.
    foundation::dispatch::mainQueue().sync(
        [&] { name = (m_info != nullptr ? *m_info : ProjectInfo::get()).getProjectName(); });
    return startZipExportWithName(name);
}

bool ExportProject::startZipExportWithName(const std::string& name)
{
    std::lock_guard operation(m_operation);
    bool idle = false;
    // Claims the export in one atomic step. The claim outlives this call and is given up in
    // endExport, or below when the start fails.
    if (!m_isExporting.compare_exchange_strong(idle, true)) {
        setLastError("another export is still running");
        return false;
    }
    {
        // Cleared once the claim is won, so a refused start does not empty the left-out list of
        // the export that is running.
        std::lock_guard lock(m_textMutex);
        m_lastError.clear();
        m_leftOut.clear();
    }
    setCurrentDoing("Create a zip archive");

    const ConstStrings& s = ConstStrings::sharedString();
    m_folderName = safeExportName(name);
    m_zipName = m_folderName + "." + s.zipPathExt();
    // The scratch folder is a fresh one of our own: removing it afterwards can never take anything else.
    // This process holds it in use (locked) while it lives, so scratch folders and archives of exports
    // that were killed are cleared here once no process holds them.
    foundation::createDirectories(s.tmpPath());
    foundation::removeUnusedTemporaryFolders(s.tmpPath(), kScratchPrefix);
    errno = 0;
    const std::string scratch =
        foundation::makeTemporaryFolderInUse(s.tmpPath(), kScratchPrefix + std::to_string(::getpid()) + "-");
    const bool haveScratch = !scratch.empty();
    std::string cause = haveScratch ? std::string() : "cannot make a folder in " + s.tmpPath();
    if (haveScratch) m_scratchRoot = scratch;
    // The zip lies beside the scratch folder, not in it, so it survives removeScratch when the
    // export is finished.
    const std::string zipPath = appendingPathComponent(s.tmpPath(), m_zipName);
    foundation::removeStaleTemporaryFiles(zipPath);
    // Kept local until everything has worked. The other steps take a non-null m_zipper as the sign
    // of an open archive, so a failed start must leave it null.
    auto zipper = std::make_unique<DVZipper>();
    if (haveScratch) {
        const std::string folder = appendingPathComponent(scratch, m_folderName);
        errno = 0;
        if (!foundation::createDirectories(folder)) {
            cause = "cannot make the folder " + folder;
        } else {
            // Zeroed before the call so that the system's reason added to the message below is not
            // left over from earlier work.
            errno = 0;
            if (!zipper->createZipFile(zipPath)) cause = "cannot create " + zipPath;
        }
    }
    // A non-empty cause is the one sign of failure for all the steps above. Everything taken so
    // far is given back here, the claim last, so that a later start can succeed.
    if (!cause.empty()) {
        if (errno != 0) cause += std::string(": ") + std::strerror(errno);
        foundation::logMessage("Cannot start the export at %s", zipPath.c_str());
        setLastError(cause);
        removeScratch();
        m_zipName.clear();
        m_folderName.clear();
        setCurrentDoing({});
        m_isExporting = false;
        return false;
    }
    m_zipper = std::move(zipper);
    {
        std::lock_guard lock(m_textMutex);
        m_outputFilePath = zipPath;
    }
    // The read-me is optional: without it the export still starts, and the log alone tells of it.
    const std::string readMe = appendingPathComponent(s.mainBundlePath(), kReadMeFileName);
    if (!isReadableFile(readMe) ||
        !m_zipper->addFileToZip(readMe, appendingPathComponent(m_folderName, kReadMeFileName)))
        foundation::logMessage("Cannot add %s to the export", readMe.c_str());
    return true;
}

// Works in a fixed order: save, read back, rename, write again, zip the document, then zip the
// samples. The renaming has to come before the second write, because the sample paths in the
// zipped document must match the entry names the samples are stored under.
bool ExportProject::addProjectWithName(const std::string& name)
{
    std::lock_guard operation(m_operation);
    if (!m_zipper) return false;
    setCurrentDoing("Create Project");
    const std::string exportName = safeExportName(name);
    if (cancelRequested()) return false;

    // The session saves on the main thread, as every save does; the export thread only reads the result.
    const std::string document =
        validV2Path(appendingPathComponent(appendingPathComponent(m_scratchRoot, m_folderName), exportName));
    bool saved = false;
    // Stands as the reason when there is no session, since the block below then returns before
    // changing it.
    std::string cause = "no project is open";
    foundation::dispatch::mainQueue().sync([&] {
        SessionMgr* session = m_session != nullptr ? m_session : g_sessionMgr;
        if (session == nullptr) return;
        saved = session->SaveProjectV2(document, eExportOptionDV2Desktop);
        // The save's own reason, kept on the thread that saved.
        cause = saved ? std::string() : XmlArchive::lastSaveError();
        session->SetCurrentProjectEdited(true); // an export is not a save by the user
    });
    KV::DVIO2::Project project;
    // Reading the document back gives a separate project object, so the changes below cannot reach
    // the session's own data.
    if (saved && !ImporterDV2::readProject(document, project)) cause = "the saved copy cannot be read back";
    if (!saved || !cause.empty()) {
        foundation::logMessage("Cannot save the project for export at %s", document.c_str());
        setLastError("cannot save the project for export" + (cause.empty() ? std::string() : ": " + cause));
        return false;
    }
    project.projname = StringHelper::convertUtf8ToWString(documentpaths::stem(exportName));
    // The new names exist in no content folder, so this list is what later leads from each new
    // name to the recording's real file.
    const std::vector<Sample> renamed = renameUnsavedRecordings(project, exportName);
    if (!ExporterDV2::writeProjectDocument(document, project)) {
        setLastError("cannot save the project for export: " + XmlArchive::lastSaveError());
        return false;
    }
    // A failure here does not end the step: the samples are still added, and the answer at the end
    // speaks for the document alone.
    errno = 0;
    const bool added =
        m_zipper->addFileToZip(document, validV2Path(appendingPathComponent(m_folderName, exportName)));
    if (!added)
        setLastError("cannot add the project to the zip" +
                     (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));

    std::set<std::string> inZip;
    for (int g = 0; g < kGroupCount; ++g) {
        // Checked once per group, so a stop request lets the samples of the current group go in
        // first.
        if (cancelRequested()) return added;
        for (const Sample& sample : collectGroupSamples(project, g, renamed)) {
            // Keyed by the path in the zip and shared by the four groups, so a file played in
            // groups A and C is added with A and skipped with C.
            if (!inZip.insert(sample.entry).second) continue; // a file shared by several zones goes in once
            setCurrentDoing("Adding File: " + lastPathComponent(sample.source));
            errno = 0;
            if (!m_zipper->addFileToZip(sample.source, appendingPathComponent(m_folderName, sample.entry))) {
                foundation::logMessage("Cannot add %s to the export", sample.source.c_str());
                leaveOut(sample.entry, errno != 0
                                           ? std::string(kCannotBeAdded) + " (" + std::strerror(errno) + ")"
                                           : std::string(kCannotBeAdded));
            }
        }
    }
    return added;
}

// Gives a recording its new name in the document and pairs that name with the file it comes from;
// nothing on disk is touched. The name must already be a safe file name, because it becomes part
// of a path.
std::vector<ExportProject::Sample> ExportProject::renameUnsavedRecordings(KV::DVIO2::Project& project,
                                                                          const std::string& name) const
{
    const ConstStrings& s = ConstStrings::sharedString();
    // A new name must not stand for another file: names in use by any zone are taken.
    std::set<std::string> taken;
    // Zones of all three channel kinds are gathered whatever the group's input mode, since the
    // document keeps them all and a clash with an unused one would still point it at the wrong
    // file.
    for (const KV::DVIO2::Group& group : project.group) {
        for (const KV::DVIO2::Channel& channel : group.padchan)
            for (const KV::DVIO2::Zone& zone : channel.zone) taken.insert(utf8(zone.filename));
        for (const KV::DVIO2::Zone& zone : group.keychan.zone) taken.insert(utf8(zone.filename));
        for (const KV::DVIO2::Zone& zone : group.audiochan.zone) taken.insert(utf8(zone.filename));
    }

    std::vector<Sample> renamed;
    const auto rename = [&](KV::DVIO2::Channel& channel, const std::string& pattern, const std::string& which,
                            const std::string& soundName) {
        // The new name is built per channel, so a channel with several zones would need the same
        // name for different files; those are left alone, as are empty channels.
        if (channel.zone.size() != 1) return;
        const std::string old = utf8(channel.zone[0].filename);
        // Expects at least three parts: a first folder, one of the two unsaved-recording folders,
        // and the file. The first folder is kept as the start of the new path.
        const std::vector<std::string> parts = pathComponents(old);
        if (parts.size() <= 2 || !documentpaths::isSafeRelativePath(old) ||
            (parts[1] != s.unsavedRecordingsFolderName() &&
             parts[1] != s.unsavedRecordingFolderNameDVal1Import()))
            return;
        const std::string source = appendingPathComponent(s.userContentPath(), old);
        const std::string fresh = format(pattern.c_str(), parts[0], name, which);
        // Readability is tested first, so a recording that is missing does not use up a name. The
        // insert both checks the name and reserves it for the channels that follow.
        if (!isReadableFile(source) || !taken.insert(fresh).second) return; // stays as it is
        channel.zone[0].filename = StringHelper::convertUtf8ToWString(fresh);
        channel.name = StringHelper::convertUtf8ToWString(soundName);
        renamed.push_back({fresh, source});
    };
    // Names the groups by index, so the instrument of group 2 becomes "<name> - Instrument C.wav".
    static constexpr std::array<const char*, kGroupCount> kLetters = {"A", "B", "C", "D"};
    for (int g = 0; g < kGroupCount && g < static_cast<int>(project.group.size()); ++g) {
        KV::DVIO2::Group& group = project.group[static_cast<std::size_t>(g)];
        if (group.inputmode == kModeKeys) {
            rename(group.keychan, "%@/Unsaved Recording/%@ - Instrument %@.wav",
                   kLetters[static_cast<std::size_t>(g)], "Sound 1");
        } else if (group.inputmode == kModePads) {
            // Pads are counted from 0 here and from 1 in names: index 2 gives "Pad 3" in the file
            // name and "Sound 3" as the sound name.
            for (int pad = 0; pad < kPadCount && pad < static_cast<int>(group.padchan.size()); ++pad) {
                const std::string number = std::to_string(pad + 1);
                rename(group.padchan[static_cast<std::size_t>(pad)], "%@/Unsaved Recording/%@ - Pad %@.wav",
                       number, "Sound " + number);
            }
        }
    }
    return renamed;
}

std::vector<ExportProject::Sample> ExportProject::collectGroupSamples(const KV::DVIO2::Project& project,
                                                                      int g,
                                                                      const std::vector<Sample>& renamed)
{
    std::vector<Sample> out;
    // A document may hold fewer than four groups; a missing one simply has no samples.
    if (g >= static_cast<int>(project.group.size())) return out;
    const KV::DVIO2::Group& group = project.group[static_cast<std::size_t>(g)];
    std::vector<std::string> paths;
    const auto take = [&](const KV::DVIO2::Channel& channel) {
        for (const KV::DVIO2::Zone& zone : channel.zone) paths.push_back(utf8(zone.filename));
    };
    if (group.inputmode == kModeRecorder) {
        take(group.audiochan);
    } else if (group.inputmode == kModeKeys) {
        // Only the channels of the group's current mode are taken, so samples kept for another
        // mode stay out of the zip. A mode that is neither recorder nor keys is read as pads.
        take(group.keychan);
    } else {
        for (int pad = 0; pad < kPadCount && pad < static_cast<int>(group.padchan.size()); ++pad)
            take(group.padchan[static_cast<std::size_t>(pad)]);
    }

    const ConstStrings& s = ConstStrings::sharedString();
    // The order decides which file is used: the first root with a readable file of that path wins,
    // so factory content comes before user content. Recorder groups do not search the app group
    // folder.
    std::vector<std::string> roots = {s.factoryContentPath(), s.userContentPath()};
    if (group.inputmode != kModeRecorder && s.appGroupUserContentPath())
        roots.push_back(*s.appGroupUserContentPath());
    for (const std::string& path : paths) {
        // A zone without a file is normal and is not reported as left out.
        if (path.empty()) continue;
        // The path becomes a zip entry name and a file to read: it must stay below its roots.
        if (!documentpaths::isSafeRelativePath(path)) {
            leaveOut(path, kUnsafePath);
            continue;
        }
        // Looked up before the roots, because a renamed recording still lies on disk under its old
        // path and a search for the new one would report it as not found.
        const auto copied =
            std::find_if(renamed.begin(), renamed.end(), [&](const Sample& r) { return r.entry == path; });
        if (copied != renamed.end()) {
            out.push_back(*copied);
            continue;
        }
        std::string found;
        bool present = false; // something of that name is there, though it cannot be read
        for (const std::string& root : roots) {
            const std::string candidate = appendingPathComponent(root, path);
            if (isReadableFile(candidate)) {
                found = candidate;
                break;
            }
            struct stat st
            {};
            // Remembers whether any root holds something of that name, even a folder, so the user
            // is told "cannot be read" rather than "not found".
            present = present || ::stat(candidate.c_str(), &st) == 0;
        }
        if (found.empty()) {
            leaveOut(path, present ? kCannotBeRead : kNotFound);
            continue;
        }
        out.push_back({path, found});
    }
    return out;
}

bool ExportProject::finishZipExport()
{
    return endExport(true);
}

// The shared ending of finish and cancel. Without an open archive it still clears both flags and
// answers false.
bool ExportProject::endExport(bool completing)
{
    std::lock_guard operation(m_operation);
    bool completed = false;
    if (m_zipper) {
        setCurrentDoing("Close the zip archive");
        std::string cause;
        completed = m_zipper->closeZipFile(&cause);
        // On a cancel the archive was discarded on purpose, so a failed close is not shown to the
        // user as an error.
        if (!completed && completing) setLastError(cause.empty() ? "cannot complete the zip" : cause);
        m_zipper.reset();
        setCurrentDoing({});
        removeScratch();
        m_zipName.clear();
        m_folderName.clear();
    }
    m_cancelRequested = false; // the request ends with the export it was made for
    m_isExporting = false;
    return completed;
}

// The lock is held for the discard only and given back before endExport, which takes m_operation
// itself; std::mutex cannot be locked twice by one thread. A cancel called during another step
// waits until that step returns, so shouldCancel is the way to shorten the wait.
void ExportProject::cancel()
{
    {
        std::lock_guard operation(m_operation);
        if (!m_isExporting) {
            // A stop asked for an export that never started must not stop the next one.
            m_cancelRequested = false;
            return;
        }
        // The unfinished archive is dropped; an earlier export under the same name stays as it was.
        if (m_zipper) m_zipper->discardZipFile();
    }
    endExport(false);
}

void ExportProject::removeScratch()
{
    // The hold on the folder is released only after the folder is gone. The path is forgotten
    // either way, so a second call does nothing.
    if (!m_scratchRoot.empty() && foundation::removeItem(m_scratchRoot))
        foundation::releaseTemporaryFolder(m_scratchRoot);
    m_scratchRoot.clear();
}
