dv_add_bench(BM_SoundBrowserScreen SOURCES BM_SoundBrowserScreen.cpp
    LIBS dv::common_views_soundbrowserscreen dv::engine_channel dv::coredata dv::ui_test dv::ui_core dv::foundation)
