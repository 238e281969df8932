dv_add_bench(BM_SceneTimeline SOURCES BM_SceneTimeline.cpp
    LIBS dv::common_views_scenetimeline dv::engine_session dv::engine_sequencer dv::engine_audioloop
         dv::engine_channel dv::ui_test dv::ui_core dv::foundation)
