dv_add_bench(BM_FXPanelGlide SOURCES BM_FXPanelGlide.cpp LIBS dv::common_views_mixer dv::engine_channel dv::engine_audioloop dv::ui_test dv::ui_core dv::foundation)
