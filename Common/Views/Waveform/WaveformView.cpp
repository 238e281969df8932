/*
 * Shows one waveform whose data comes from a sample in memory, a cached song or a running import.
 * The model reads its source through a raw pointer while m_dataProvider owns that source, so the
 * two are changed together under m_lock. The lock also keeps import buffers, which arrive off the
 * main thread, from changing the model while it is being drawn. privateInit has to run before a
 * source is attached, and showCurrentView then hands the model's vertices to the drawing view.
 * Delegate calls are made with the lock released.
 */
#include "Common/Views/Waveform/WaveformView.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/CacheStorage.h"
#include "Common/Core/Waveform/FileDataProvider.h"
#include "Common/Core/Waveform/ITunesLoadDataProvider.h"
#include "Common/Core/Waveform/MemoryDataProvider.h"
#include "Common/Core/Waveform/WaveformData.h"
#include "Common/Core/iTunesImporter/DVITunesCacheManager.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Views/Waveform/WaveformDrawingView.h"
#include "Common/Views/Waveform/WaveformPinchGestureRecognizer.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

WaveformView::WaveformView() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

WaveformView::~WaveformView()
{
    // Waits for the import queue; buffers may still arrive (and take the lock) until it returns.
    m_importer.reset();
    // The notification blocks capture this, and the scroller and the touch view have it as their
    // delegate, so they are detached before the members are destroyed.
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(m_resignObserver);
    center.removeObserver(m_activeObserver);
    if (m_autoScroll) m_autoScroll->stop();
    if (m_userInteractionView) m_userInteractionView->setDelegate(nullptr);
}

void WaveformView::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<WaveformView>(kLayoutName, &WaveformView::build, {"userInteractionView"});
        return true;
    }();
    (void)registered;
}

void WaveformView::build(ui::LayoutContext& ctx, WaveformView& owner)
{
    // A strip as wide as a phone; hosts put the view into a placeholder of their own size.
    const ui::Rect frame(0, 0, 320, 100);
    ctx.root().setFrame(frame);
    ctx.root().setBackgroundColor(ui::Color::clear());
    auto& touch = ctx.outlet("userInteractionView", owner.m_userInteractionView,
                             ui::make<DVUserInteractionView>(frame));
    touch.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    touch.accessibilityLabel = kLayoutName;
    ctx.root().addSubview(owner.m_userInteractionView);
    owner.m_pinchRecognizer = std::make_shared<WaveformPinchGestureRecognizer>();
    owner.m_pinchRecognizer->addAction([weak = std::weak_ptr<ui::ViewController>(owner.weak_from_this())](
                                           ui::GestureRecognizer& recognizer) {
        // The recogniser lives in the view tree, which can outlast its controller.
        if (auto self = weak.lock()) static_cast<WaveformView&>(*self).handlePinch(recognizer);
    });
    ctx.root().addGestureRecognizer(owner.m_pinchRecognizer);
}

void WaveformView::viewDidLoad()
{
    m_autoScroll = std::make_unique<AutoScroll>();
    m_autoScroll->setDelegate(this);
    if (m_userInteractionView) {
        m_userInteractionView->setDelegate(this);
        // The second finger of a pinch lands on the touch view too.
        m_userInteractionView->setMultipleTouchEnabled(true);
    }
    // The drawing view does not exist yet, so this just fetches the pad colour that privateInit
    // applies later.
    updateColorsAndForceRedraw(false);
    setAllowInteraction(false);
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_resignObserver = center.addObserver(
        std::string(ui::kApplicationWillResignActiveNotification),
        [this](const foundation::Notification&) {
            if (m_drawingView) m_drawingView->setActive(false);
        },
        this);
    m_activeObserver = center.addObserver(
        std::string(ui::kApplicationDidBecomeActiveNotification),
        [this](const foundation::Notification&) {
            // Has to come before the redraw: an inactive drawing view ignores render calls, so
            // changes made in the meantime reach the screen through the showCurrentView below.
            if (m_drawingView) m_drawingView->setActive(true);
            showCurrentView();
        },
        this);
}

double WaveformView::screenScale() const
{
    return ui::Screen::main().scale;
}

// Builds the model and the drawing view on the first call and returns early afterwards, so each
// loading method can start with it. The root view is fetched first because its bounds size both.
void WaveformView::privateInit()
{
    ui::View& root = view();
    if (m_waveformData) return;
    const ui::Rect bounds = root.bounds();
    // Width is counted in device pixels, one column each: 320 points at scale 2 give 640 columns,
    // and so 1280 points in the drawing view's buffer.
    m_viewWidth = static_cast<int>(bounds.size.width * screenScale());
    {
        std::lock_guard lock(m_lock);
        m_waveformData = std::make_unique<WaveformData>(m_viewWidth, static_cast<int>(bounds.size.height));
    }
    m_drawingView = ui::make<WaveformDrawingView>(bounds);
    m_drawingView->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_drawingView->setPointsPerBuffer(2 * m_viewWidth);
    m_drawingView->setSampleColor(DVColorConsts::getColor(m_lineEnabledColor));
    m_drawingView->setBraceColor(UIColorDVAdditional::waveFormLineBraceColor());
    if (m_userInteractionView)
        root.insertSubview(m_drawingView, *m_userInteractionView, ui::Order::Below);
    else
        root.addSubview(m_drawingView);
}

void WaveformView::viewDidLayoutSubviews()
{
    if (!m_drawingView) return;
    const ui::Rect bounds = view().bounds();
    m_drawingView->setFrame(bounds);
    const int width = static_cast<int>(bounds.size.width * screenScale());
    // A change of height alone ends here, because the vertices are stored in -1 to 1 and are
    // scaled to the new bounds when drawn.
    if (width == m_viewWidth) return;
    m_viewWidth = width;
    int visible = 0;
    {
        // The lock covers just the model's resize and is released before showCurrentView takes it
        // again.
        std::lock_guard lock(m_lock);
        if (m_waveformData)
            m_waveformData->changeViewDimensions(width, static_cast<int>(bounds.size.height));
        else
            m_waveformData = std::make_unique<WaveformData>(width, static_cast<int>(bounds.size.height));
        visible = m_waveformData->getViewBufferLength();
    }
    m_drawingView->setPointsPerBuffer(2 * visible);
    showCurrentView();
}

// ---- data ----

void WaveformView::stopImport()
{
    // Aborts and waits: no buffer arrives afterwards and no end message follows.
    m_importer.reset();
}

// Puts an empty source in place after a failed or aborted import. The model must already exist.
// The cache data goes last, since the source being replaced may have been built on it.
void WaveformView::attachEmptySource()
{
    std::lock_guard lock(m_lock);
    m_loadProvider = nullptr;
    m_dataProvider = std::make_unique<MemoryDataProvider>();
    m_waveformData->setData(m_dataProvider.get());
    m_cacheDataProvider.reset();
}

// Common path for samples held in memory. When available is false the view is blanked, yet the
// delegate still gets waveDidLoad.
void WaveformView::setSampleSource(const SampleData* sample, bool available)
{
    privateInit();
    // Must happen before the lock is taken: stopping waits for the import queue, whose buffers
    // need the same lock, so waiting while holding it could deadlock.
    stopImport();
    MemoryDataProvider::Selection selection;
    std::unique_ptr<MemoryDataProvider> source = MemoryDataProvider::fromSampleData(sample, &selection);
    m_dataAvailable = available;
    m_sampleStart = selection.start;
    m_sampleEnd = selection.end;
    m_sampleLength = selection.length;
    {
        std::lock_guard lock(m_lock);
        m_loadProvider = nullptr;
        m_cacheDataProvider.reset();
        // The model is pointed at the new source before the assignment below destroys the old one.
        // Moving the unique_ptr does not move the object, so the raw pointer stays valid.
        m_waveformData->setData(source.get());
        m_dataProvider = std::move(source);
    }
    showCurrentView();
    if (m_delegate) m_delegate->waveDidLoad();
}

void WaveformView::setDataFromChannel(const MidiChannel* channel)
{
    // Only a fully loaded channel with exactly one zone has a waveform to show; a null channel,
    // one still loading or one with several zones gives a blank view.
    const bool fileLoaded =
        channel && channel->getLoadState() == MidiChannel::kLoaded && channel->getZoneCount() == 1;
    setSampleSource(fileLoaded ? channel->getZone(0)->getSampleData() : nullptr, fileLoaded);
}

void WaveformView::setDataFromSampleData(const SampleData* sample)
{
    setSampleSource(sample, sample != nullptr);
}

// A song has two files that differ only in extension: wcd for the cached waveform with its header
// and wav for the audio. An id of 12 gives 12.wcd and 12.wav.
std::string WaveformView::cachePathForSong(const std::string& persistentId, const char* extension)
{
    return foundation::appendingPathComponent(ConstStrings::sharedString().iTunesCachePath(),
                                              persistentId + "." + extension);
}

void WaveformView::setDataFromITunes(const DViTunesSongData& song)
{
    setDataFromITunes(DViTunesImporter::songSourceOf(song));
}

void WaveformView::setDataFromITunes(const DViTunesImporter::SongSource& song)
{
    privateInit();
    // A cached song is shown at once and needs no import. Otherwise the old import is stopped and
    // the cache trimmed before the new song adds to it.
    if (setDataFromCache(song.persistentId)) return;
    stopImport();
    DVITunesCacheManager::trimCacheToSize(kCacheLimitBytes);
    m_dataAvailable = true;
    m_importer = std::make_unique<DViTunesImporter>();
    // Set before the import starts, because a refusal is reported to the delegate during the call
    // below.
    m_importer->setDelegate(this);
    // A refusal has already been told through importerDidFailImportWithError.
    if (!m_importer->importFileBySongData(song)) m_importer.reset();
}

// Returns false before touching the current source or a running import, so the caller can fall
// back to importing.
bool WaveformView::setDataFromCache(const std::string& persistentId)
{
    privateInit();
    const std::string cachePath = cachePathForSong(persistentId, "wcd");
    const std::string wavPath = cachePathForSong(persistentId, "wav");
    auto cache = std::make_unique<CacheDataProvider>();
    std::error_code ec;
    // Without its WAV file the copy cannot zoom in: import the song again.
    if (!cache->loadFromCache(cachePath) || !std::filesystem::exists(wavPath, ec)) return false;
    stopImport();
    DVITunesCacheManager::touchCachedSong(cachePath);
    {
        std::lock_guard lock(m_lock);
        m_loadProvider = nullptr;
        auto source = std::make_unique<FileDataProvider>(cache.get(), wavPath);
        m_waveformData->setData(source.get());
        // The old source is replaced before the old cache it may read from. The new source keeps
        // working after the move below, as the cache object itself stays at the same address.
        m_dataProvider = std::move(source);
        m_cacheDataProvider = std::move(cache);
    }
    m_dataAvailable = true;
    if (m_drawingView) m_drawingView->setSampleColor(DVColorConsts::getColor(m_lineEnabledColor));
    showCurrentView();
    if (m_delegate) m_delegate->waveDidLoad();
    // The header holds the edit position and the view from the last save. They are applied after
    // waveDidLoad, which is why the picture is drawn a second time at the end.
    const CacheHeader header = CacheStorage::getHeader(cachePath);
    if (m_delegate) m_delegate->setEditPosition(header.editStart, header.editDuration, 0);
    {
        std::lock_guard lock(m_lock);
        m_waveformData->setVisibleDuration(header.visibleDuration);
        // Keeps the conversion to int defined: the upper bound is the largest float below 2^31.
        // Infinities are clamped to a bound, while NaN passes through clamp and is turned into 0
        // by the isfinite test.
        const float offset = std::clamp(header.viewOffset, -2147483648.0f, 2147483520.0f);
        m_waveformData->setOffset(std::isfinite(offset) ? static_cast<int>(offset) : 0);
    }
    if (m_delegate) m_delegate->waveDidZoom(msWaveOffset(), msWaveScreenDuration());
    showCurrentView();
    return true;
}

// Releases the audio source but does not redraw, so the last picture stays on screen; the preview
// strip relies on this for takes that are not selected.
void WaveformView::removeBackingData()
{
    privateInit();
    stopImport();
    std::lock_guard lock(m_lock);
    m_waveformData->clearDataProvider();
    m_loadProvider = nullptr;
    m_dataProvider = std::make_unique<MemoryDataProvider>();
    m_cacheDataProvider.reset();
    // Keeps a later showCurrentView from taking the branch that blanks the view.
    m_dataAvailable = true;
}

// ---- drawing ----

void WaveformView::showCurrentView()
{
    // privateInit creates the model before the drawing view, so past this check the model is
    // there.
    if (!m_drawingView) return;
    if (!m_dataAvailable) {
        m_drawingView->clear();
        return;
    }
    // Held until the end because getViewBuffer gives the model's own memory, which an import may
    // be filling; the render calls copy it before the lock is released.
    std::lock_guard lock(m_lock);
    // During an import the picture shows the points filled so far.
    if (m_loadProvider) m_waveformData->renderCurrentView();
    const int visible = m_waveformData->getViewBufferLength();
    // Has to precede the render calls, which copy as many points as this says.
    m_drawingView->setPointsPerBuffer(2 * visible);
    if (m_displayBraces && m_sampleLength > 0) {
        // Maps a sample frame to a column: frame 22050 of 44100 with 640 visible columns gives
        // 320. Frames past the end clamp to the last boundary, and the length test above rules out
        // a division by zero.
        const auto column = [&](std::uint32_t frame) {
            const double c = static_cast<double>(frame) / m_sampleLength * visible;
            return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(visible)));
        };
        m_drawingView->renderWithBrace(m_waveformData->getViewBuffer(), column(m_sampleStart),
                                       column(m_sampleEnd));
    } else {
        m_drawingView->render(m_waveformData->getViewBuffer());
    }
}

void WaveformView::showBraces()
{
    m_displayBraces = true;
    showCurrentView();
}

void WaveformView::updateColorsAndForceRedraw(bool redraw)
{
    // Without a session the last colour stays in use.
    if (g_sessionMgr) m_lineEnabledColor = g_sessionMgr->GetColorForSelectedPad();
    if (m_drawingView) m_drawingView->setSampleColor(DVColorConsts::getColor(m_lineEnabledColor));
    if (redraw) showCurrentView();
}

// ---- position and zoom ----

float WaveformView::waveFrequency()
{
    std::lock_guard lock(m_lock);
    return m_dataProvider ? m_dataProvider->getFrequency() : 0.0f;
}

float WaveformView::msWaveOffset()
{
    std::lock_guard lock(m_lock);
    // The model can exist before a source is attached, so both are tested; the answer is then 0.
    return m_waveformData && m_dataProvider ? m_waveformData->getOffsetInMs() : 0.0f;
}

float WaveformView::msWaveScreenDuration()
{
    std::lock_guard lock(m_lock);
    return m_waveformData && m_dataProvider ? m_waveformData->getViewDurationInMs() : 0.0f;
}

int WaveformView::scaledOffset()
{
    std::lock_guard lock(m_lock);
    return m_waveformData ? m_waveformData->getScaledOffset() : 0;
}

int WaveformView::scaledPointsCount()
{
    std::lock_guard lock(m_lock);
    return m_waveformData ? m_waveformData->getScaledPointsCount() : 0;
}

bool WaveformView::isImporting() const
{
    std::lock_guard lock(m_lock);
    // Set from importerWillLoadAudio until the import finishes, fails or is aborted, or until
    // another source takes its place.
    return m_loadProvider != nullptr;
}

void WaveformView::setWaveOffset(float ms)
{
    if (!m_waveformData) return;
    {
        std::lock_guard lock(m_lock);
        m_waveformData->setWaveOffset(ms);
    }
    showCurrentView();
    // Reports the offset read back from the model, not the value passed in. msWaveOffset takes the
    // lock itself, so the block above has already released it.
    if (m_delegate) m_delegate->waveDidScroll(msWaveOffset());
}

void WaveformView::setVisibleDuration(float ms)
{
    if (!m_waveformData) return;
    {
        std::lock_guard lock(m_lock);
        m_waveformData->setVisibleDuration(ms);
    }
    showCurrentView();
    // Both values are sent, so a host can update position and zoom from one call.
    if (m_delegate) m_delegate->waveDidZoom(msWaveOffset(), msWaveScreenDuration());
}

bool WaveformView::saveEditingPosition(const std::string& cachePath, double start, double duration)
{
    // Writes the values that setDataFromCache restores; without a model both stay 0.
    float visible = 0, offset = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_waveformData) {
            visible = m_waveformData->getVisibleDurationInMs();
            offset = m_waveformData->getOffset();
        }
    }
    return CacheStorage::updateHeaderInfo(cachePath, static_cast<float>(start), static_cast<float>(duration),
                                          visible, offset);
}

void WaveformView::setAllowInteraction(bool allow)
{
    m_allowInteraction = allow;
    if (m_pinchRecognizer) m_pinchRecognizer->setEnabled(allow);
    if (m_userInteractionView) m_userInteractionView->setUserInteractionEnabled(allow);
    // An automatic scroll runs without a finger on the view, so disabling touches would not end
    // it.
    if (!allow && m_autoScroll) m_autoScroll->stop();
}

void WaveformView::abort()
{
    if (m_importer && isImporting()) {
        m_importer->abort(); // importerDidAbort follows on the main thread
        return;
    }
    // With no import running the answer is given at once, so the host can wait for waveDidAbort in
    // either case.
    if (m_delegate) m_delegate->waveDidAbort();
}

// ---- importer ----

void WaveformView::importerWillLoadAudio(DViTunesImporter*, std::int64_t frames, float frequency)
{
    privateInit();
    m_dataAvailable = true;
    // The disabled colour marks a picture that is still filling; importerDidFinishImportSong puts
    // the pad colour back.
    if (m_drawingView) m_drawingView->setSampleColor(UIColorDVAdditional::waveFormLineDisabledColor());
    // Frame counts are 64-bit but the providers take an int: 3000000000 becomes 2147483647 and a
    // negative count becomes 0.
    const int length = static_cast<int>(std::clamp<std::int64_t>(frames, 0, std::numeric_limits<int>::max()));
    std::lock_guard lock(m_lock);
    m_lastUpdateTime = std::chrono::steady_clock::now();
    // Detaches the model first because the next line destroys the source it points to. The old
    // cache is replaced after that source is gone.
    m_waveformData->setData(nullptr);
    m_dataProvider.reset();
    m_cacheDataProvider = std::make_unique<CacheDataProvider>(length);
    auto source =
        std::make_unique<ITunesLoadDataProvider>(m_cacheDataProvider.get(), m_viewWidth, length, frequency);
    // A second, non-owning pointer to the object m_dataProvider takes over below, kept so that
    // buffers can be appended. It must be cleared whenever that source is replaced.
    m_loadProvider = source.get();
    m_waveformData->setData(source.get());
    m_dataProvider = std::move(source);
}

void WaveformView::importerDidLoadSampleBuffer(DViTunesImporter*, std::int64_t bytes, int channels,
                                               const std::int16_t* data)
{
    bool redraw = false;
    {
        std::lock_guard lock(m_lock);
        // A buffer that arrives when no import source is attached is dropped.
        if (!m_loadProvider) return;
        m_loadProvider->appendData(data, bytes, channels);
        const auto now = std::chrono::steady_clock::now();
        // Every buffer is appended, but the picture is refreshed only after kImportRedrawSeconds
        // have passed since the last time, so small buffers do not flood the main queue.
        if (std::chrono::duration<double>(now - m_lastUpdateTime).count() > kImportRedrawSeconds) {
            m_lastUpdateTime = now;
            m_waveformData->renderCurrentView();
            redraw = true;
        }
    }
    if (!redraw) return;
    // Views may only be touched on the main thread. The weak pointer covers a controller that is
    // gone by the time the block runs.
    foundation::dispatch::mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) static_cast<WaveformView&>(*self).showCurrentView();
    });
}

void WaveformView::importerDidFinishImportSong(DViTunesImporter*, const std::string& songId)
{
    {
        std::lock_guard lock(m_lock);
        m_loadProvider = nullptr;
        if (m_cacheDataProvider) {
            m_cacheDataProvider->finalize(cachePathForSong(songId, "wcd"));
            // Swaps the filling source for one that reads the same cached points plus the WAV
            // file, so m_cacheDataProvider must stay alive alongside it.
            auto source = std::make_unique<FileDataProvider>(m_cacheDataProvider.get(),
                                                             cachePathForSong(songId, "wav"));
            m_waveformData->setData(source.get());
            m_dataProvider = std::move(source);
        }
    }
    if (m_drawingView) m_drawingView->setSampleColor(DVColorConsts::getColor(m_lineEnabledColor));
    showCurrentView();
    // Done before the delegate call, so that a host which starts another import from waveDidLoad
    // does not lose its new importer here.
    m_importer.reset();
    if (m_delegate) m_delegate->waveDidLoad();
}

void WaveformView::importerDidFailImportWithError(DViTunesImporter*, const std::string& error)
{
    // With this false showCurrentView blanks the view. m_importer is left alone because a refusal
    // arrives while setDataFromITunes is still inside the importer's call, and that method resets
    // it afterwards.
    m_dataAvailable = false;
    attachEmptySource();
    showCurrentView();
    if (m_delegate) m_delegate->waveDidFailWithError(error);
}

void WaveformView::importerDidAbort(DViTunesImporter*)
{
    m_importer.reset();
    m_dataAvailable = false;
    // Also clears m_loadProvider, so isImporting is already false when the delegate hears of the
    // abort.
    attachEmptySource();
    showCurrentView();
    if (m_delegate) m_delegate->waveDidAbort();
}
