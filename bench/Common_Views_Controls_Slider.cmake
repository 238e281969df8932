dv_add_bench(BM_LevelMeterSliders SOURCES BM_LevelMeterSliders.cpp LIBS dv::common_views_controls_slider dv::ui_test dv::ui_core)
