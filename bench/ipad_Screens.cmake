dv_add_bench(BM_TabletRoot SOURCES BM_TabletRoot.cpp
    LIBS dv::ipad_screens dv::engine_session dv::engine_sequencer dv::engine_audioloop dv::engine_channel
         dv::ui_test dv::ui_core dv::foundation)
dv_add_bench(BM_PerformanceScreen SOURCES BM_PerformanceScreen.cpp
    LIBS dv::ipad_screens dv::engine_session dv::engine_audioloop dv::engine_channel dv::ui_test dv::ui_core
         dv::foundation)
dv_add_bench(BM_TabletMenu SOURCES BM_TabletMenu.cpp
    LIBS dv::ipad_screens dv::common_views_menupages dv::common_views_store dv::soundpacks dv::engine_session
         dv::engine_sequencer dv::engine_audioloop dv::engine_channel dv::dispatcher dv::ui_test dv::ui_core
         dv::foundation)
