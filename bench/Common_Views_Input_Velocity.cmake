dv_add_bench(BM_VelocityPage SOURCES BM_VelocityPage.cpp LIBS dv::common_views_input_velocity dv::engine_channel dv::ui_test dv::ui_core dv::foundation)
