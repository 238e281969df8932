dv_add_bench(BM_BeatPulsing SOURCES BM_BeatPulsing.cpp
    LIBS dv::common_views_timeline dv::engine_session dv::engine_sequencer dv::engine_audioloop dv::engine_channel
         dv::ui_test dv::ui_core dv::foundation)
