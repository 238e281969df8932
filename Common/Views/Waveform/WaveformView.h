#pragma once
// The reusable waveform display: the sample of a pad channel, any loaded sample, or a music-library song
// (imported on the spot, or read from its "wcd" cache file). One finger scrolls with inertia, two fingers
// zoom about the point between them; braces can shade what lies outside a sample's start and end.
//
// Main thread, except importerDidLoadSampleBuffer, which the importer calls on its own queue. One lock
// guards the model, its vertex buffer and the sources: the import queue appends and renders under it, the
// main thread reads, renders and copies the buffer for drawing under it.
#include "Common/Core/iTunesImporter/DViTunesImporter.h"
#include "Common/Views/Controls/Touch/DVUserInteractionView.h"
#include "Common/Views/Waveform/AutoScroll.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class BaseDataProvider;
class CacheDataProvider;
class DViTunesSongData;
class ITunesLoadDataProvider;
class MidiChannel;
class SampleData;
class WaveformData;
class WaveformDrawingView;

class WaveformDelegate
{
public:
    virtual ~WaveformDelegate() = default;
    virtual void waveDidScroll(float /*offsetMs*/) {}
    virtual void waveDidZoom(float /*offsetMs*/, float /*durationMs*/) {}
    virtual void waveDidLoad() {}
    virtual void waveDidAbort() {}
    virtual void waveDidFailWithError(const std::string& /*error*/) {}
    // The selection stored in a song's cache file, in seconds; zoom is always 0.
    virtual void setEditPosition(float /*start*/, float /*duration*/, float /*zoom*/) {}
};

class WaveformView : public ui::ViewController,
                     private DVUserInteractionViewDelegate,
                     private AutoScrollDelegate,
                     private DViTunesImporterDelegate
{
public:
    static constexpr const char* kLayoutName = "WaveformView";
    // The song cache is trimmed to this size before an import.
    static constexpr std::uint64_t kCacheLimitBytes = 1048576000;
    // Import redraws at most this often.
    static constexpr double kImportRedrawSeconds = 0.05;

    WaveformView();
    ~WaveformView() override;

    static void registerLayout();

    WaveformDelegate* delegate() const { return m_delegate; }
    void setDelegate(WaveformDelegate* delegate) { m_delegate = delegate; } // not owned

    // ---- data ----
    void setDataFromChannel(const MidiChannel* channel);
    void setDataFromSampleData(const SampleData* sample);
    void setDataFromITunes(const DViTunesSongData& song);
    void setDataFromITunes(const DViTunesImporter::SongSource& song);
    // True when the song's cache file (and its WAV file) are there and valid; then they are shown.
    bool setDataFromCache(const std::string& persistentId);
    // Keeps the picture but lets go of the sample's memory.
    void removeBackingData();
    void clear() { setDataFromChannel(nullptr); }

    // ---- drawing ----
    void showCurrentView();
    void refresh() { showCurrentView(); }
    void showBraces();
    void updateColors() { updateColorsAndForceRedraw(true); }
    void updateColorsAndForceRedraw(bool redraw);
    int lineEnabledColor() const { return m_lineEnabledColor; }
    void setLineEnabledColor(int color) { m_lineEnabledColor = color; }

    // ---- position and zoom ----
    float waveFrequency();
    float msWaveOffset();
    float msWaveScreenDuration();
    void setWaveOffset(float ms);
    void setVisibleDuration(float ms);
    bool saveEditingPosition(const std::string& cachePath, double start, double duration);
    bool allowInteraction() const { return m_allowInteraction; }
    void setAllowInteraction(bool allow);
    void abort();

    // ---- what tests and hosts read ----
    bool dataAvailable() const { return m_dataAvailable; }
    bool isImporting() const;
    int viewWidth() const { return m_viewWidth; }
    int scaledOffset();
    int scaledPointsCount();
    WaveformDrawingView* drawingView() const { return m_drawingView.get(); }
    DVUserInteractionView* userInteractionView() const { return m_userInteractionView.get(); }
    ui::GestureRecognizer* pinchRecognizer() const { return m_pinchRecognizer.get(); }
    const AutoScroll& autoScroll() const { return *m_autoScroll; }
    // The song cache's "wcd" and "wav" paths of a persistent id.
    static std::string cachePathForSong(const std::string& persistentId, const char* extension);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // ---- the importer's messages (public for the importer; see the class comment for threads) ----
    void importerWillLoadAudio(DViTunesImporter* importer, std::int64_t frames, float frequency) override;
    void importerDidLoadSampleBuffer(DViTunesImporter* importer, std::int64_t bytes, int channels,
                                     const std::int16_t* data) override;
    void importerDidFinishImportSong(DViTunesImporter* importer, const std::string& songId) override;
    void importerDidFailImportWithError(DViTunesImporter* importer, const std::string& error) override;
    void importerDidAbort(DViTunesImporter* importer) override;

private:
    static void build(ui::LayoutContext& ctx, WaveformView& owner);

    void privateInit();
    void stopImport();
    void setSampleSource(const SampleData* sample, bool available);
    void attachEmptySource();
    double screenScale() const;

    void userInteractionTouchBeganAtPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchMovedToPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView* view, ui::Point point,
                                                         float acceleration) override;
    void autoScrollScrollTo(AutoScroll* scroll, int position) override;

    void handlePinch(ui::GestureRecognizer& recognizer);
    bool touchesNumberChangeCorrection(ui::GestureRecognizer& recognizer);
    double zoomDistance(ui::GestureRecognizer& recognizer);
    // One zoom step to this finger spread, then a pan to x (points).
    void zoomStep(double x, double spread);
    // Distances in points become columns through the screen's scale.
    void scrollView(double distancePoints);
    void scrollTo(int offset);

    WaveformDelegate* m_delegate = nullptr;
    ui::Ref<WaveformDrawingView> m_drawingView;
    ui::Ref<ui::GestureRecognizer> m_pinchRecognizer;
    ui::Ref<DVUserInteractionView> m_userInteractionView;
    std::unique_ptr<DViTunesImporter> m_importer;

    mutable std::mutex m_lock; // the model, the sources and m_lastUpdateTime
    std::unique_ptr<WaveformData> m_waveformData;
    std::unique_ptr<BaseDataProvider> m_dataProvider;
    std::unique_ptr<CacheDataProvider> m_cacheDataProvider;
    ITunesLoadDataProvider* m_loadProvider = nullptr; // m_dataProvider while an import runs
    std::chrono::steady_clock::time_point m_lastUpdateTime;

    std::unique_ptr<AutoScroll> m_autoScroll;
    std::uint32_t m_sampleStart = 0;
    std::uint32_t m_sampleEnd = 0;
    std::int32_t m_sampleLength = 0;
    double m_panLastPos = 0;
    double m_pinchLastPos = 0;
    int m_lastTouchCount = 0;
    int m_pinchStartLength = 0;
    float m_zoomStartWidth = 0;
    int m_viewWidth = 0;
    bool m_allowInteraction = false;
    bool m_dataAvailable = false;
    bool m_isPinchAction = false;
    bool m_displayBraces = false;
    int m_lineEnabledColor = 0;
    std::uint64_t m_resignObserver = 0;
    std::uint64_t m_activeObserver = 0;
};
