dv_add_bench(BM_GroupButtonsPanel SOURCES BM_GroupButtonsPanel.cpp
    LIBS dv::common_views_groupbuttonspanel dv::engine_session dv::engine_audioloop dv::engine_channel dv::ui_test
         dv::ui_core dv::foundation)
