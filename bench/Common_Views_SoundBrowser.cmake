dv_add_bench(BM_SoundBrowserLists SOURCES BM_SoundBrowserLists.cpp
    LIBS dv::common_views_soundbrowser dv::coredata dv::soundpacks dv::ui_test dv::ui_core dv::foundation)
