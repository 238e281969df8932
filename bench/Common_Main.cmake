dv_add_bench(BM_DeveloperOverlayMeters SOURCES BM_DeveloperOverlayMeters.cpp LIBS dv::common_main dv::ui_test dv::ui_core)
